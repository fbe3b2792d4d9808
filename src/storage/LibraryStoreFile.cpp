#include "storage/LibraryStoreFile.h"

#include "core/JsonStreamCodec.h"
#include "storage/ParallelMemberReader.h"
#include "storage/ParallelMemberWriter.h"

#include <QBuffer>

namespace rc {
namespace {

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
    QList<LibraryRecords::const_iterator> members; // in the dictionary's order
    members.reserve(records.size());
    for (auto it = records.cbegin(); it != records.cend(); ++it)
        members.append(it);
    auto written = writeMembersInParallel(device, members.size(), [&members](qsizetype i, QByteArray &text) {
        json::StreamWriter writer(text);
        writer.writeString(members[i].key());
        writer.append(':');
        members[i].value().writeJson(writer);
        return !writer.failed();
    });
    if (written)
        return {};
    if (written.error().piece < 0)
        return std::unexpected(device.errorString());
    // The tree form names the member that cannot be written.
    auto bytes = json::sharedJSONEncoder().encode(members[written.error().piece].value());
    return std::unexpected(bytes ? QStringLiteral("unable to encode a number that is not finite")
                                 : bytes.error().toString());
}

} // namespace rc
