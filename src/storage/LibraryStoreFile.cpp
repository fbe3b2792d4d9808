#include "storage/LibraryStoreFile.h"

#include "core/JsonStreamCodec.h"
#include "storage/ParallelMemberReader.h"

#include <QBuffer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <deque>
#include <memory>
#include <vector>

namespace rc {
namespace {

// ---- reading --------------------------------------------------------------------

// The records straight from the text, on the pool, merged in file order, so
// a key given twice keeps its last record, as in the tree. Nothing when the
// file is not plain strict JSON of the expected shape, or cannot be read:
// the reference reading then gives its own result and error.
std::optional<LibraryFileContent> decodeInParallel(QIODevice &device, qint64 chunkSize)
{
    LibraryFileContent content;
    const bool read = readMembersAsRecords<StoredLibraryData>(
        device, chunkSize,
        [](json::PullReader &in, const QString &key) { return json::decodeStreamedAt<StoredLibraryData>(in, key); },
        [&](DecodedMember<StoredLibraryData> &member) {
            if (member.record)
                content.records.insert(member.key, std::move(*member.record));
            else
                content.skipped.append(std::move(member.record.error()));
        });
    if (!read)
        return std::nullopt;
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
        : m_device(device), m_records(records), m_slots(size_t(recordPoolThreads() + 2))
    {
        m_pool.setMaxThreadCount(recordPoolThreads());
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
