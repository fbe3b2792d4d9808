#pragma once

// The records of a store file's one large dictionary, written straight into
// a stream writer: shared by the store files that stream their records.

#include "core/JsonStreamCodec.h"

#include <QHash>
#include <QIODevice>
#include <QString>

#include <expected>

namespace rc {

// `"key":record` for every record of `records`, joined by commas, in the
// dictionary's own order (the braces are the caller's). `drain()` runs after
// each record and may take what the writer holds so far; its failure ends
// the writing. A record that cannot be written is named as the tree names it,
// under `path` (the dictionary's key in the file).
template<typename Record, typename Drain>
std::expected<void, json::EncodeError> writeRecordMembers(json::StreamWriter &writer,
                                                          const QHash<QString, Record> &records, const QString &path,
                                                          Drain drain)
{
    bool first = true;
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        if (!first)
            writer.append(',');
        first = false;
        writer.writeString(it.key());
        writer.append(':');
        it.value().writeJson(writer);
        if (writer.failed()) {
            auto record = json::sharedJSONEncoder().encodeJson(it.value().toJson());
            const json::EncodeError error = record ? json::EncodeError{} : record.error();
            return std::unexpected(json::EncodeError{
                json::joinPath(path, it.key()) + (error.path.isEmpty() ? QString() : u'.' + error.path),
                error.detail});
        }
        if (auto drained = drain(); !drained)
            return drained;
    }
    return {};
}

// What `writer` holds, written into `device`; the writer is then empty.
inline std::expected<void, json::EncodeError> writeHeldText(json::StreamWriter &writer, QIODevice &device)
{
    if (device.write(writer.data(), writer.size()) != writer.size())
        return std::unexpected(json::EncodeError{{}, device.errorString()});
    writer.truncate(0);
    return {};
}

} // namespace rc
