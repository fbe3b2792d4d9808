#pragma once

#include "core/JsonCoding.h"

#include <QByteArray>
#include <QString>

namespace rc::test {

// The compact text a record writes.
template<typename T>
QByteArray writtenText(const T &record)
{
    auto bytes = json::sharedJSONEncoder().encode(record);
    return bytes ? *bytes : QByteArray("encode failed: ") + bytes.error().toString().toUtf8();
}

// What reading `text` as a T gives, as one text to compare: the text the
// record read writes again, or "error: " and the error (kind, path, detail).
template<typename T>
QString readBack(const QByteArray &text)
{
    auto record = json::sharedJSONDecoder().decode<T>(text);
    if (!record)
        return QStringLiteral("error: ") + record.error().toString();
    return QString::fromUtf8(writtenText(*record));
}

} // namespace rc::test
