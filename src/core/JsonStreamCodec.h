#pragma once

// The streaming forms of the shared coder: values written straight into
// bytes (StreamWriter) and read straight from bytes (PullReader), for the
// large store files. StreamCodec<T> mirrors ValueCodec<T> value form by value
// form; a record joins with
//     void writeJson(json::StreamWriter &out) const;
//     static bool readJson(json::PullReader &in, T &out);
// and any other record goes through its tree (toJson/fromJson) for its own
// value only. The tree form stays the reference for errors: a streaming read
// only says whether the value decodes, and where it does not, the value's
// text is decoded again through the tree to name the fault exactly as the
// tree path names it (decodeStreamed, decodeStreamedAt).

#include "core/JsonCoding.h"
#include "core/JsonPullReader.h"
#include "core/JsonStreamWriter.h"
#include "core/JsonMemberReader.h"
#include "core/ParallelMap.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <algorithm>
#include <array>
#include <atomic>
#include <string_view>
#include <utility>
#include <vector>

namespace rc::json {

// ---- whole values --------------------------------------------------------------------

// The bytes of sharedJSONEncoder().encode(value), written without a tree.
// A value that cannot be written is encoded again through its tree, which
// names the member at fault.
template<typename T>
std::expected<QByteArray, EncodeError> encodeStreamed(const T &value, qsizetype reserve = 0)
{
    QByteArray out;
    out.reserve(std::max<qsizetype>(reserve, 256));
    {
        StreamWriter writer(out);
        StreamCodec<T>::write(writer, value);
        if (writer.failed())
            return sharedJSONEncoder().encode(value);
    }
    return out;
}

// What sharedJSONDecoder().decode<T>(bytes) gives, read without a tree when
// the text is strict JSON that decodes; otherwise the tree path decides, with
// its own result and error.
template<typename T>
Decoded<T> decodeStreamed(QByteArrayView bytes)
{
    PullReader in(bytes);
    T value{};
    if (StreamCodec<T>::read(in, value) && in.atEnd())
        return value;
    return sharedJSONDecoder().decode<T>(QByteArray::fromRawData(bytes.data(), bytes.size()));
}

// One value inside a larger text, for the readers of store files that take
// records one by one. Nothing when the text is broken at this value (the
// caller falls back for the whole text); else the value, or the error the
// tree path gives for the value's own text under `path`.
template<typename T>
std::optional<Decoded<T>> decodeStreamedAt(PullReader &in, const QString &path)
{
    if (in.peek() == PullReader::Kind::Invalid) {
        in.skipValue();
        return std::nullopt;
    }
    const char *begin = in.position();
    T value{};
    if (StreamCodec<T>::read(in, value))
        return Decoded<T>(std::move(value));
    if (in.syntaxError())
        return std::nullopt;
    const auto tree = PullReader::treeOf(begin, in.position());
    if (!tree)
        return std::nullopt;
    return ValueCodec<T>::decode(*tree, path);
}

} // namespace rc::json
