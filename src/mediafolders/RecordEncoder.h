#pragma once

#include "core/JsonCoding.h"
#include "storage/SerialFileWriter.h"

#include <QByteArray>
#include <QString>

#include <expected>

namespace rc {

// A record's JSON bytes through the shared coder, the failure as text for
// the writer's log line.
template<typename T>
std::expected<QByteArray, QString> encodeRecord(const T &record)
{
    auto bytes = json::sharedJSONEncoder().encode(record);
    if (!bytes)
        return std::unexpected(bytes.error().toString());
    return std::move(*bytes);
}

// The encoder a file writer runs on its own thread, over a snapshot (the
// records' containers are implicitly shared: the copy is cheap).
template<typename T>
SerialFileWriter::Encoder recordEncoder(T record)
{
    return [record = std::move(record)] { return encodeRecord(record); };
}

} // namespace rc
