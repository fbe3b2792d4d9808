#pragma once

// The coders a member may name as its third argument (core/JsonMember.h):
// the form its value takes in the file when that is not the field's own.
// Without one, the field's own codec is used (AsItself).

#include "core/JsonValueCodec.h"

#include <QString>

#include <utility>

namespace rc::json {

template<typename M>
struct AsItself {
    using Coded = M;
};

struct AsFileURL {
    using Coded = FileURL;
    static FileURL toCoded(const QString &path) { return FileURL{path}; }
    static QString fromCoded(FileURL &&url) { return std::move(url.path); }
    // The field's buffer, for the read to write the new path into.
    static FileURL recycled(QString &&path) { return FileURL{std::move(path)}; }
};
inline constexpr AsFileURL asFileURL{};

} // namespace rc::json
