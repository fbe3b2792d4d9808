#include "storage/LibraryStoreFile.h"

#include "core/JsonRootMembers.h"
#include "core/JsonStreamCodec.h"

#include <QBuffer>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <cstring>
#include <deque>
#include <memory>
#include <vector>

namespace rc {
namespace {

// The records are independent members of one root object, a library each
// (megabytes apiece in a large installation), so they are decoded and
// encoded on a pool of their own: never waiting behind, nor starving, the
// global pool that the start-up loads share.
int poolThreads()
{
    return std::clamp(QThread::idealThreadCount(), 1, 8);
}

// ---- reading --------------------------------------------------------------------

// Consecutive whole members of the file, with the bytes that hold them.
struct Batch {
    QByteArray bytes;
    QList<json::RootMemberSplitter::Member> members;
    // Filled by the decoding thread.
    struct Decoded {
        QString key;
        json::Decoded<StoredLibraryData> record;
    };
    std::vector<Decoded> decoded;
    bool broken = false; // text the streamed reader does not take
};

void decodeBatch(Batch &batch)
{
    batch.decoded.reserve(size_t(batch.members.size()));
    for (const json::RootMemberSplitter::Member &member : std::as_const(batch.members)) {
        // The reader sees the comma or brace after the member too: a number
        // that runs to the end of its text could go on.
        const char *end = batch.bytes.constData() + member.end;
        json::PullReader in(batch.bytes.constData() + member.begin, end + 1);
        bool first = true;
        QByteArrayView rawKey;
        if (!in.nextMember(first, rawKey)) {
            batch.broken = true;
            return;
        }
        QString key = QString::fromUtf8(rawKey.data(), rawKey.size());
        auto record = json::decodeStreamedAt<StoredLibraryData>(in, key);
        if (!record || in.position() > end || !json::PullReader(in.position(), end).atEnd()) {
            batch.broken = true;
            return;
        }
        batch.decoded.push_back({std::move(key), std::move(*record)});
    }
}

// Reads the file a chunk at a time; the splitter finds each record's text,
// and batches of whole records go to the pool while reading goes on. The
// results are taken in file order, so a key given twice keeps its last
// record, as in the tree. At most about `kBytesInFlight` of text waits or is
// being decoded, and the buffers of decoded batches are read into again (a
// fresh buffer costs a page fault per page). Nothing when the file is not
// plain strict JSON of the expected shape, or cannot be read: the reference
// reading then gives its own result and error.
std::optional<LibraryFileContent> decodeInParallel(QIODevice &device, qint64 chunkSize)
{
    constexpr qint64 kBytesInFlight = 128 * 1024 * 1024;
    const qint64 chunk = std::max<qint64>(chunkSize, 1);
    QThreadPool pool;
    pool.setMaxThreadCount(poolThreads());
    struct Running {
        std::shared_ptr<Batch> batch;
        QFuture<void> done;
    };
    std::deque<Running> running;
    qint64 bytesInFlight = 0;
    std::vector<QByteArray> spare;
    LibraryFileContent content;
    bool broken = false;

    const auto takeFront = [&] {
        Running front = std::move(running.front());
        running.pop_front();
        front.done.waitForFinished();
        Batch &batch = *front.batch;
        bytesInFlight -= batch.bytes.size();
        broken = broken || batch.broken;
        if (!broken) {
            for (Batch::Decoded &decoded : batch.decoded) {
                if (decoded.record)
                    content.records.insert(decoded.key, std::move(*decoded.record));
                else
                    content.skipped.append(std::move(decoded.record.error()));
            }
        }
        if (spare.size() < size_t(poolThreads()))
            spare.push_back(std::move(batch.bytes));
    };
    // Waits for the batches still running; their shared state outlives none
    // of this function's locals.
    const auto giveUp = [&]() -> std::optional<LibraryFileContent> {
        pool.waitForDone();
        return std::nullopt;
    };

    json::RootMemberSplitter splitter;
    QList<json::RootMemberSplitter::Member> members; // whole members not yet handed out
    QByteArray buffer;
    qsizetype filled = 0;
    bool atEnd = false;
    while (!atEnd) {
        // A record larger than the buffer grows it (at least doubling).
        if (buffer.size() < filled + chunk)
            buffer.resize(std::max<qsizetype>(filled + chunk, 2 * buffer.size()));
        const qint64 n = device.read(buffer.data() + filled, chunk);
        if (n < 0 || (n == 0 && !device.atEnd()))
            return giveUp(); // a read error
        atEnd = n == 0;
        filled += n;
        splitter.scan(buffer.constData(), filled, members);
        if (splitter.broken())
            return giveUp();

        if (!members.isEmpty() && (members.last().end - members.first().begin >= chunk || atEnd)) {
            // The text after the last whole member moves to the next buffer.
            const qsizetype keep = splitter.keepFrom();
            QByteArray next;
            if (!spare.empty()) {
                next = std::move(spare.back());
                spare.pop_back();
            }
            const qsizetype tail = filled - keep;
            if (next.size() < tail + chunk)
                next.resize(std::max<qsizetype>(tail + chunk, buffer.size()));
            std::memcpy(next.data(), buffer.constData() + keep, size_t(tail));
            auto batch = std::make_shared<Batch>();
            batch->bytes = std::move(buffer);
            batch->members = std::move(members);
            members = {};
            bytesInFlight += batch->bytes.size();
            QFuture<void> done = QtConcurrent::run(&pool, [batch] { decodeBatch(*batch); });
            running.push_back({std::move(batch), std::move(done)});
            buffer = std::move(next);
            filled = tail;
            splitter.rebase(keep);
        }
        while (!running.empty() && (running.front().done.isFinished() || bytesInFlight > kBytesInFlight))
            takeFront();
        if (broken)
            return giveUp();
    }
    while (!running.empty())
        takeFront();
    if (broken || !splitter.closed())
        return giveUp();
    return content;
}

// ---- writing --------------------------------------------------------------------

// Each record's text `"key":{...}` is made on the pool into a buffer of its
// own, and the buffers go into the device in the dictionary's order as each
// is ready, so the writing overlaps the encoding. A few records ahead at
// most: the snapshot, not its text, is what is held whole.
class ParallelRecordWriter
{
public:
    ParallelRecordWriter(QIODevice &device, const LibraryRecords &records)
        : m_device(device), m_records(records), m_slots(size_t(poolThreads() + 2))
    {
        m_pool.setMaxThreadCount(poolThreads());
        for (size_t slot = m_slots.size(); slot > 0; --slot)
            m_free.push_back(slot - 1);
    }
    ~ParallelRecordWriter() { m_pool.waitForDone(); }

    std::expected<void, QString> run()
    {
        if (auto put = write("{", 1); !put)
            return put;
        auto next = m_records.cbegin();
        bool first = true;
        while (next != m_records.cend() || !m_ahead.empty()) {
            while (next != m_records.cend() && m_ahead.size() < m_slots.size())
                start(next++);
            Ahead front = std::move(m_ahead.front());
            m_ahead.pop_front();
            const bool failed = front.failed.result();
            if (failed) {
                // The tree form names the member that cannot be written.
                auto bytes = json::sharedJSONEncoder().encode(front.record.value());
                return std::unexpected(bytes ? QStringLiteral("unable to encode a number that is not finite")
                                             : bytes.error().toString());
            }
            if (!first) {
                if (auto put = write(",", 1); !put)
                    return put;
            }
            first = false;
            const QByteArray &text = m_slots[front.slot];
            if (auto put = write(text.constData(), text.size()); !put)
                return put;
            m_free.push_back(front.slot);
        }
        return write("}", 1);
    }

private:
    struct Ahead {
        LibraryRecords::const_iterator record;
        size_t slot;
        QFuture<bool> failed;
    };

    void start(LibraryRecords::const_iterator record)
    {
        const size_t slot = m_free.back();
        m_free.pop_back();
        QByteArray *text = &m_slots[slot];
        // The slot keeps its capacity from record to record.
        text->resize(0);
        QFuture<bool> failed = QtConcurrent::run(&m_pool, [text, record] {
            json::StreamWriter writer(*text);
            writer.writeString(record.key());
            writer.append(':');
            record.value().writeJson(writer);
            return writer.failed();
        });
        m_ahead.push_back({record, slot, std::move(failed)});
    }

    std::expected<void, QString> write(const char *data, qsizetype size)
    {
        if (m_device.write(data, size) != size)
            return std::unexpected(m_device.errorString());
        return {};
    }

    QIODevice &m_device;
    const LibraryRecords &m_records;
    QThreadPool m_pool;
    std::vector<QByteArray> m_slots;
    std::vector<size_t> m_free;
    std::deque<Ahead> m_ahead;
};

} // namespace

std::expected<LibraryFileContent, json::DecodeError> decodeLibraryFile(QIODevice &device, qint64 chunkSize)
{
    if (!device.isSequential()) {
        const qint64 start = device.pos();
        if (auto content = decodeInParallel(device, chunkSize))
            return std::move(*content);
        if (!device.seek(start))
            return std::unexpected(json::DecodeError{json::DecodeError::Kind::InvalidJson, {}, device.errorString()});
    }
    return decodeLibraryFileThroughTrees(device);
}

std::expected<LibraryFileContent, json::DecodeError> decodeLibraryFile(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return decodeLibraryFile(buffer);
}

std::expected<QByteArray, QString> encodeLibraryFile(const LibraryRecords &records)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    if (auto written = writeLibraryFile(buffer, records); !written)
        return std::unexpected(written.error());
    buffer.close();
    return out;
}

std::expected<void, QString> writeLibraryFile(QIODevice &device, const LibraryRecords &records)
{
    return ParallelRecordWriter(device, records).run();
}

} // namespace rc
