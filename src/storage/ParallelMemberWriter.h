#pragma once

// Writes a store file's root object whose members are made on a pool of
// threads: the text of piece i (one member `"key":value`, or a run of them
// joined by commas) is made by `encode` into a buffer of its own, and the
// buffers go into the device in order as each is ready, so the writing
// overlaps the encoding. Only a few pieces are ahead at any time: the
// records, not their text, are what is held whole.

#include <QByteArray>
#include <QIODevice>

#include <expected>
#include <functional>

namespace rc {

struct MemberWriteFailure {
    // The first piece in order that `encode` could not make; -1 when the
    // device refused the text (its errorString() says why).
    qsizetype piece = -1;
};

// `encode(i, text)` appends piece i to an empty `text` and returns whether
// it could; it runs on the pool.
std::expected<void, MemberWriteFailure> writeMembersInParallel(
    QIODevice &device, qsizetype pieces, const std::function<bool(qsizetype, QByteArray &)> &encode);

} // namespace rc
