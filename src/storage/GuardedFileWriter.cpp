#include "storage/GuardedFileWriter.h"

#include "core/Log.h"
#include "storage/StorageFacade.h"
#include "storage/StoreFile.h"

#include <QFileInfo>
#include <QFuture>

namespace rc {

GuardedFileWriter::GuardedFileWriter(QString path, QString tag, QString failurePrefix)
    : m_tag(std::move(tag)), m_failurePrefix(std::move(failurePrefix)), m_writer(std::move(path))
{
}

void GuardedFileWriter::markFileUnreadable()
{
    m_keepUnreadable->store(true);
}

void GuardedFileWriter::forgetUnreadableFile()
{
    m_keepUnreadable->store(false);
}

void GuardedFileWriter::write(SerialFileWriter::Encoder encode)
{
    // Both lambdas run on the writer thread, one after the other.
    auto skipped = std::make_shared<bool>(false);
    auto guarded = [encode = std::move(encode), keep = m_keepUnreadable, skipped, path = m_writer.path(),
                    tag = m_tag]() -> std::expected<QByteArray, QString> {
        if (globalFactoryResetInProgress()) {
            *skipped = true;
            return std::unexpected(QString());
        }
        if (keep->load() && QFileInfo::exists(path)) {
            if (!moveUnreadableFileAside(path, tag))
                return std::unexpected(QStringLiteral("the unreadable file %1 could not be moved aside").arg(path));
        }
        keep->store(false);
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
