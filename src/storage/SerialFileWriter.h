#pragma once

#include <QByteArray>
#include <QFuture>
#include <QIODevice>
#include <QString>
#include <QThreadPool>

#include <expected>
#include <functional>

namespace rc {

// Writes one store file off the main thread, one write after another in the
// order they were asked for, so an older snapshot never lands after a newer
// one. Each write makes sure the storage folder exists, encodes (on the
// writer thread) and replaces the file atomically.
class SerialFileWriter
{
public:
    using Encoder = std::function<std::expected<QByteArray, QString>()>;
    using Result = std::expected<void, QString>;

    explicit SerialFileWriter(QString path);
    ~SerialFileWriter();
    SerialFileWriter(const SerialFileWriter &) = delete;
    SerialFileWriter &operator=(const SerialFileWriter &) = delete;

    const QString &path() const { return m_path; }

    // The encoder runs on the writer thread: give it a snapshot (the records'
    // containers are implicitly shared, so copying them is cheap).
    QFuture<Result> writeAsync(Encoder encode);

    // Waits for the writes already asked for, then writes on this thread.
    Result writeNow(const Encoder &encode);

    // Encoders that write the text straight into the file, piece by piece
    // (the large files: no buffer of the whole text). A failed encoder
    // leaves the old file.
    using StreamEncoder = std::function<std::expected<void, QString>(QIODevice &file)>;
    QFuture<Result> writeStreamAsync(StreamEncoder encode);
    Result writeStreamNow(const StreamEncoder &encode);

    // Any other job on the file (moving it aside, removing it), run on the
    // writer thread in order with the writes; the job gets the file's path.
    using Job = std::function<Result(const QString &path)>;
    QFuture<Result> runAsync(Job job);
    // Waits for the jobs already asked for, then runs `job` on this thread.
    Result runNow(const Job &job);

    // Waits until every write asked for so far has ended.
    void waitForIdle();

private:
    static Result writeEncoded(const QString &path, const Encoder &encode);
    static Result writeStreamed(const QString &path, const StreamEncoder &encode);

    QString m_path;
    QThreadPool m_pool;
};

} // namespace rc
