#pragma once

#include "core/OriginalFileKeeper.h"
#include "storage/SerialFileWriter.h"

#include <QFuture>
#include <QString>

#include <memory>

namespace rc {

// A store file's writer for stores that must know how a write ended (they
// prune what a successful write made obsolete) and that also write on the
// calling thread (termination) and remove the file in order with the writes.
// On top of SerialFileWriter's ordering:
//  - nothing is written or removed once the factory reset has begun, also by
//    jobs asked for before it (they check the flag when they run); such a job
//    ends as not done, silently;
//  - a file the store could not read in full is kept aside before the first
//    job replaces or removes it (OriginalFileKeeper);
//  - a failure is logged as `failurePrefix` + the reason and not retried.
// Results: true when the file was written (or removed), false otherwise.
class AwaitableFileWriter
{
public:
    AwaitableFileWriter(QString path, QString tag, QString failurePrefix);
    AwaitableFileWriter(const AwaitableFileWriter &) = delete;
    AwaitableFileWriter &operator=(const AwaitableFileWriter &) = delete;

    const QString &path() const { return m_writer.path(); }

    // Told what the store's read of the file found.
    const OriginalFileKeeper &original() const { return m_original; }

    QFuture<bool> writeAsync(SerialFileWriter::Encoder encode);
    bool writeNow(const SerialFileWriter::Encoder &encode);
    // Encoders that write the text straight into the file (the large files:
    // no buffer of their whole text), with the same guards.
    QFuture<bool> writeStreamAsync(SerialFileWriter::StreamEncoder encode);
    bool writeStreamNow(const SerialFileWriter::StreamEncoder &encode, const QString &failurePrefix);
    // Removing a missing file is done, not an error.
    QFuture<bool> removeAsync();
    bool removeNow();

    void waitForIdle() { m_writer.waitForIdle(); }
    // Finishes once the jobs asked for so far have ended.
    QFuture<void> idle();

private:
    struct Outcome;
    using Replace = std::function<SerialFileWriter::Result(const QString &path)>;
    // `replace` writes the file once the guards let it.
    SerialFileWriter::Job guardedWriteJob(Replace replace, std::shared_ptr<Outcome> outcome) const;
    SerialFileWriter::Job writeJob(SerialFileWriter::Encoder encode, std::shared_ptr<Outcome> outcome) const;
    SerialFileWriter::Job streamJob(SerialFileWriter::StreamEncoder encode, std::shared_ptr<Outcome> outcome) const;
    SerialFileWriter::Job removeJob(std::shared_ptr<Outcome> outcome) const;
    bool finish(const SerialFileWriter::Result &result, const Outcome &outcome) const;
    bool finish(const SerialFileWriter::Result &result, const Outcome &outcome, const QString &failurePrefix) const;

    OriginalFileKeeper m_original;
    QString m_failurePrefix;
    SerialFileWriter m_writer;
};

} // namespace rc
