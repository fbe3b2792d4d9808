#pragma once

// Reading and encoding a store file whose root object maps store keys to
// records (the per-file stores). The records of such a file are independent,
// so one that does not decode costs that record alone; only a file that is
// not JSON, or whose root is not an object, is unreadable as a whole.

#include "core/JsonCoding.h"
#include "core/JsonStreamCodec.h"
#include "storage/ParallelMemberReader.h"
#include "storage/ParallelMemberWriter.h"
#include "core/StoreFile.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <QString>

#include <algorithm>
#include <expected>
#include <functional>
#include <optional>

namespace rc {

template<typename R>
struct RecordFileRead {
    enum class Status { missing, read, unreadable };
    Status status = Status::missing;
    QHash<QString, R> records;
    QString error; // why the file is unreadable
    // Records that did not decode (each told to the reader's onSkipped):
    // the store keeps the file aside for them (OriginalFileKeeper).
    qsizetype skipped = 0;
};

using SkippedRecordFn = std::function<void(const QString &key, const json::DecodeError &error)>;

namespace detail {

// The reference reading: the whole file as one tree, the records in the
// tree's key order. Also the answer for any text the parallel reading does
// not take whole, with Qt's result and error.
template<typename R>
RecordFileRead<R> readRecordFileThroughTree(const QString &path, const SkippedRecordFn &onSkipped)
{
    using Read = RecordFileRead<R>;
    Read out;
    const auto content = readStoreFile(path);
    if (!content) {
        out.status = Read::Status::unreadable;
        out.error = content.error();
        return out;
    }
    if (!content->exists)
        return out;
    const auto root = json::sharedJSONDecoder().parse(content->bytes);
    if (!root || !root->isObject()) {
        out.status = Read::Status::unreadable;
        out.error = root ? json::typeMismatch(QString(), QStringLiteral("object")).toString() : root.error().toString();
        return out;
    }
    out.status = Read::Status::read;
    const QJsonObject object = root->toObject();
    out.records.reserve(object.size());
    for (auto it = object.begin(); it != object.end(); ++it) {
        auto record = R::fromJson(it.value(), it.key());
        if (record) {
            out.records.insert(it.key(), std::move(*record));
            continue;
        }
        ++out.skipped;
        if (onSkipped)
            onSkipped(it.key(), record.error());
    }
    return out;
}

// The records on the pool, straight from the text when they have a
// streaming form, else through one tree each: what the whole tree gives (a
// key given twice keeps its last record, good or bad), without a tree of the
// whole file. False when the text is not strict JSON of that shape or cannot
// be read.
template<typename R>
bool readRecordsInParallel(QIODevice &device, QHash<QString, R> &records, QMap<QString, json::DecodeError> &skipped)
{
    const auto decodeValue = [](json::PullReader &in, const QString &key) -> std::optional<json::Decoded<R>> {
        if constexpr (json::StreamRecord<R>) {
            return json::decodeStreamedAt<R>(in, key);
        } else {
            const char *valueBegin = in.position();
            in.skipValue();
            if (const auto tree = json::PullReader::treeOf(valueBegin, in.position()))
                return R::fromJson(*tree, key);
            return std::nullopt;
        }
    };
    return readMembersAsRecords<R>(device, 4 * 1024 * 1024, decodeValue, [&](DecodedMember<R> &member) {
        if (member.record) {
            skipped.remove(member.key);
            records.insert(std::move(member.key), std::move(*member.record));
        } else {
            records.remove(member.key);
            skipped.insert(std::move(member.key), std::move(member.record.error()));
        }
    });
}

// How many pieces the encoding of `count` records takes: a few per thread,
// so that one run of large records does not leave the others idle.
qsizetype encodingRuns(qsizetype count);

} // namespace detail

template<typename R>
RecordFileRead<R> readRecordFile(const QString &path, const SkippedRecordFn &onSkipped)
{
    using Read = RecordFileRead<R>;
    {
        QFile file(path);
        Read out;
        // Sorted, as the tree's reading tells its skipped records in key order.
        QMap<QString, json::DecodeError> skipped;
        if (file.open(QIODevice::ReadOnly) && detail::readRecordsInParallel<R>(file, out.records, skipped)) {
            out.status = Read::Status::read;
            out.skipped = skipped.size();
            if (onSkipped)
                for (auto it = skipped.cbegin(); it != skipped.cend(); ++it)
                    onSkipped(it.key(), it.value());
            return out;
        }
    }
    return detail::readRecordFileThroughTree<R>(path, onSkipped);
}

// The bytes the shared encoder writes for the dictionary's tree (members in
// the tree's key order), the records encoded on the pool (without trees when
// they have a streaming form), a run of them to a piece so that the pieces
// are few and even.
template<typename R>
std::expected<QByteArray, QString> encodeRecordFile(const QHash<QString, R> &records)
{
    QList<typename QHash<QString, R>::const_iterator> members;
    members.reserve(records.size());
    for (auto it = records.cbegin(); it != records.cend(); ++it)
        members.append(it);
    std::sort(members.begin(), members.end(), [](const auto &a, const auto &b) { return a.key() < b.key(); });
    const auto encodeMember = [&members](qsizetype i, QByteArray &out) {
        if constexpr (json::StreamRecord<R>) {
            json::StreamWriter writer(out);
            writer.writeString(members[i].key());
            writer.append(':');
            members[i].value().writeJson(writer);
            return !writer.failed();
        } else {
            auto value = json::sharedJSONEncoder().encode(members[i].value());
            if (!value)
                return false;
            json::appendJsonString(out, members[i].key());
            out.append(':');
            out.append(*value);
            return true;
        }
    };
    const qsizetype count = members.size();
    const qsizetype runs = detail::encodingRuns(count);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const auto written = writeMembersInParallel(buffer, runs, [&](qsizetype run, QByteArray &text) {
        for (qsizetype i = count * run / runs, last = count * (run + 1) / runs; i < last; ++i) {
            if (!text.isEmpty())
                text.append(',');
            if (!encodeMember(i, text))
                return false;
        }
        return true;
    });
    if (written)
        return bytes;
    // The whole tree names the first member that cannot be written.
    auto tree = json::sharedJSONEncoder().encode(records);
    if (!tree)
        return std::unexpected(tree.error().toString());
    return std::move(*tree);
}

} // namespace rc
