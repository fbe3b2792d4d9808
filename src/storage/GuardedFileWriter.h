#pragma once

#include "storage/SerialFileWriter.h"

#include <QString>

#include <atomic>
#include <memory>

namespace rc {

// The writer of a store that writes whole snapshots at once: writes run one
// after another off the calling thread (SerialFileWriter), and on top of that
//  - nothing is written once the factory reset has begun, also by writes
//    asked for before it (they check the flag when they run);
//  - a file the store could not read is moved aside before the first write
//    replaces it, so whatever it held can still be recovered;
//  - a failed write is logged as `failurePrefix` + the reason, and not retried.
class GuardedFileWriter
{
public:
    GuardedFileWriter(QString path, QString tag, QString failurePrefix);
    GuardedFileWriter(const GuardedFileWriter &) = delete;
    GuardedFileWriter &operator=(const GuardedFileWriter &) = delete;

    const QString &path() const { return m_writer.path(); }

    // The file on disk could not be read: keep it until it has been moved.
    void markFileUnreadable();
    // The file is gone (deleted with the store): nothing left to keep.
    void forgetUnreadableFile();

    void write(SerialFileWriter::Encoder encode);

    // Waits until every write asked for so far has ended.
    void waitForIdle();

private:
    // Shared with the writer thread: it clears the flag once the file moved.
    std::shared_ptr<std::atomic<bool>> m_keepUnreadable = std::make_shared<std::atomic<bool>>(false);
    QString m_tag;
    QString m_failurePrefix;
    SerialFileWriter m_writer;
};

} // namespace rc
