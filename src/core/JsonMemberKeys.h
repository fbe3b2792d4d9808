#pragma once

// The keys of a record's members as a description holds them: plain ASCII
// texts known at compile time, written without escaping.

#include "core/JsonStreamWriter.h"

#include <QLatin1StringView>

#include <cstring>
#include <string_view>

namespace rc::json::detail {

inline QLatin1StringView latin1(std::string_view key)
{
    return QLatin1StringView(key.data(), qsizetype(key.size()));
}

// Printable ASCII without quotes or backslashes: written as it is, and in
// the byte order QJsonObject sorts it by.
constexpr bool isPlainKey(std::string_view key)
{
    if (key.empty())
        return false;
    for (char c : key) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7F || c == '"' || c == '\\')
            return false;
    }
    return true;
}

// `"key":` for a key of plain ASCII (the descriptions check their keys).
inline void writeKey(StreamWriter &out, std::string_view key)
{
    char *p = out.reserve(qsizetype(key.size()) + 3);
    *p++ = '"';
    std::memcpy(p, key.data(), key.size());
    p += key.size();
    *p++ = '"';
    *p++ = ':';
    out.advance(p);
}

} // namespace rc::json::detail
