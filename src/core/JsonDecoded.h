#pragma once

// What a record's header needs to declare its JSON forms: the result of a
// decoding, its errors, and the streaming forms' reader and writer. The
// coder itself (core/JsonCoding.h) is included by the records' sources.

#include <QJsonValue>
#include <QString>

#include <expected>
#include <type_traits>

namespace rc::json {

// The streaming forms (core/JsonStreamCodec.h): records on the hot paths of
// the large store files give `void writeJson(StreamWriter &) const` and
// `static bool readJson(PullReader &, T &)` beside their tree form.
class StreamWriter;
class PullReader;

struct DecodeError {
    enum class Kind { InvalidJson, MissingKey, TypeMismatch, DataCorrupted };
    Kind kind = Kind::DataCorrupted;
    QString path;   // "folders[3].files[0].url"
    QString detail;
    QString toString() const;
};

struct EncodeError {
    QString path;
    QString detail;
    QString toString() const;
};

template<typename T>
using Decoded = std::expected<T, DecodeError>;

// Records that come in long lists (a library's media files): the streaming
// form decodes such a list in parallel once it grows long, and keeps it
// without spare room (JsonStreamCodec.h). Specialize as std::true_type.
template<typename T>
struct LongLists : std::false_type {};

} // namespace rc::json
