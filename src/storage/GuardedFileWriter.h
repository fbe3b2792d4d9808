#pragma once

#include "core/OriginalFileKeeper.h"
#include "storage/SerialFileWriter.h"

#include <QString>


namespace rc {

// The writer of a store that writes whole snapshots at once: writes run one
// after another off the calling thread (SerialFileWriter), and on top of that
//  - nothing is written once the factory reset has begun, also by writes
//    asked for before it (they check the flag when they run);
//  - a file the store could not read in full is kept aside before the first
//    write replaces it (OriginalFileKeeper), so whatever it held can still
//    be recovered;
//  - a failed write is logged as `failurePrefix` + the reason, and not retried.
class GuardedFileWriter
{
public:
    GuardedFileWriter(QString path, QString tag, QString failurePrefix);
    GuardedFileWriter(const GuardedFileWriter &) = delete;
    GuardedFileWriter &operator=(const GuardedFileWriter &) = delete;

    const QString &path() const { return m_writer.path(); }

    // Told what the store's read of the file found.
    const OriginalFileKeeper &original() const { return m_original; }

    void write(SerialFileWriter::Encoder encode);

    // Waits until every write asked for so far has ended.
    void waitForIdle();

private:
    OriginalFileKeeper m_original;
    QString m_failurePrefix;
    SerialFileWriter m_writer;
};

} // namespace rc
