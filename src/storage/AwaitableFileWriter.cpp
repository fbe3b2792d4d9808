#include "storage/AwaitableFileWriter.h"

#include "core/Log.h"
#include "storage/StorageFacade.h"
#include "core/StoreFile.h"

#include <QFile>

namespace rc {

struct AwaitableFileWriter::Outcome {
    bool blocked = false; // refused by the factory reset: not a failure
};

AwaitableFileWriter::AwaitableFileWriter(QString path, QString tag, QString failurePrefix)
    : m_original(path, std::move(tag)), m_failurePrefix(std::move(failurePrefix)), m_writer(std::move(path))
{
}

SerialFileWriter::Job AwaitableFileWriter::guardedWriteJob(Replace replace, std::shared_ptr<Outcome> outcome) const
{
    return [replace = std::move(replace), outcome = std::move(outcome),
            original = m_original](const QString &path) -> SerialFileWriter::Result {
        if (globalFactoryResetInProgress()) {
            outcome->blocked = true;
            return std::unexpected(QString());
        }
        if (auto made = ensureStorageDirectory(); !made)
            return std::unexpected(made.error());
        if (auto kept = original.keepBeforeReplacing(); !kept)
            return kept;
        return replace(path);
    };
}

SerialFileWriter::Job AwaitableFileWriter::writeJob(SerialFileWriter::Encoder encode,
                                                    std::shared_ptr<Outcome> outcome) const
{
    return guardedWriteJob(
        [encode = std::move(encode)](const QString &path) -> SerialFileWriter::Result {
            auto bytes = encode();
            if (!bytes)
                return std::unexpected(bytes.error());
            return writeFileAtomically(path, *bytes);
        },
        std::move(outcome));
}

SerialFileWriter::Job AwaitableFileWriter::streamJob(SerialFileWriter::StreamEncoder encode,
                                                     std::shared_ptr<Outcome> outcome) const
{
    return guardedWriteJob(
        [encode = std::move(encode)](const QString &path) { return writeFileAtomically(path, encode); },
        std::move(outcome));
}

SerialFileWriter::Job AwaitableFileWriter::removeJob(std::shared_ptr<Outcome> outcome) const
{
    return [outcome = std::move(outcome), original = m_original](const QString &path) -> SerialFileWriter::Result {
        if (globalFactoryResetInProgress()) {
            outcome->blocked = true;
            return std::unexpected(QString());
        }
        if (auto kept = original.keepBeforeReplacing(); !kept)
            return kept;
        QFile file(path);
        if (file.exists() && !file.remove())
            return std::unexpected(file.errorString());
        return {};
    };
}

bool AwaitableFileWriter::finish(const SerialFileWriter::Result &result, const Outcome &outcome) const
{
    return finish(result, outcome, m_failurePrefix);
}

bool AwaitableFileWriter::finish(const SerialFileWriter::Result &result, const Outcome &outcome,
                                 const QString &failurePrefix) const
{
    if (result)
        return true;
    if (!outcome.blocked)
        logLine(failurePrefix + result.error());
    return false;
}

QFuture<bool> AwaitableFileWriter::writeAsync(SerialFileWriter::Encoder encode)
{
    auto outcome = std::make_shared<Outcome>();
    // The continuation runs on the writer thread, which the writer's
    // destructor waits for, so `this` outlives it.
    return m_writer.runAsync(writeJob(std::move(encode), outcome))
        .then([this, outcome](const SerialFileWriter::Result &result) { return finish(result, *outcome); });
}

bool AwaitableFileWriter::writeNow(const SerialFileWriter::Encoder &encode)
{
    auto outcome = std::make_shared<Outcome>();
    return finish(m_writer.runNow(writeJob(encode, outcome)), *outcome);
}

QFuture<bool> AwaitableFileWriter::writeStreamAsync(SerialFileWriter::StreamEncoder encode)
{
    auto outcome = std::make_shared<Outcome>();
    return m_writer.runAsync(streamJob(std::move(encode), outcome))
        .then([this, outcome](const SerialFileWriter::Result &result) { return finish(result, *outcome); });
}

bool AwaitableFileWriter::writeStreamNow(const SerialFileWriter::StreamEncoder &encode, const QString &failurePrefix)
{
    auto outcome = std::make_shared<Outcome>();
    return finish(m_writer.runNow(streamJob(encode, outcome)), *outcome, failurePrefix);
}

QFuture<void> AwaitableFileWriter::idle()
{
    return QFuture<void>(m_writer.runAsync([](const QString &) { return SerialFileWriter::Result{}; }));
}

QFuture<bool> AwaitableFileWriter::removeAsync()
{
    auto outcome = std::make_shared<Outcome>();
    return m_writer.runAsync(removeJob(outcome))
        .then([this, outcome](const SerialFileWriter::Result &result) { return finish(result, *outcome); });
}

bool AwaitableFileWriter::removeNow()
{
    auto outcome = std::make_shared<Outcome>();
    return finish(m_writer.runNow(removeJob(outcome)), *outcome);
}

} // namespace rc
