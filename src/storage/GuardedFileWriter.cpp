#include "storage/GuardedFileWriter.h"

#include "core/Log.h"
#include "storage/StorageFacade.h"

#include <QFuture>

namespace rc {

GuardedFileWriter::GuardedFileWriter(QString path, QString tag, QString failurePrefix)
    : m_original(path, std::move(tag)), m_failurePrefix(std::move(failurePrefix)), m_writer(std::move(path))
{
}

void GuardedFileWriter::write(SerialFileWriter::Encoder encode)
{
    // Both lambdas run on the writer thread, one after the other.
    auto skipped = std::make_shared<bool>(false);
    auto guarded = [encode = std::move(encode), original = m_original,
                    skipped]() -> std::expected<QByteArray, QString> {
        if (globalFactoryResetInProgress()) {
            *skipped = true;
            return std::unexpected(QString());
        }
        if (auto kept = original.keepBeforeReplacing(); !kept)
            return std::unexpected(kept.error());
        return encode();
    };
    m_writer.writeAsync(std::move(guarded)).then([skipped, prefix = m_failurePrefix](SerialFileWriter::Result result) {
        if (!result && !*skipped)
            logLine(prefix + result.error());
    });
}

void GuardedFileWriter::waitForIdle()
{
    m_writer.waitForIdle();
}

} // namespace rc
