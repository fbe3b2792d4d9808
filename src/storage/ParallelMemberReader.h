#pragma once

// Reads a store file whose root object maps keys to independent records,
// decoding the records on a pool of threads while the file is still being
// read: a splitter finds each member's text, batches of whole members go to
// the pool, and the batches come back in file order. The buffers of text
// waiting, being decoded or kept for reuse take about 128 MB at most, so
// memory stays near what the records themselves take.

#include "core/JsonCoding.h"
#include "core/JsonPullReader.h"
#include "core/JsonRootMembers.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>

#include <any>
#include <functional>
#include <optional>
#include <vector>

namespace rc {

struct MemberBatch {
    QByteArray bytes;
    // Each member's text runs from `begin` to `end`, where the comma or the
    // brace after it stands (always within `bytes`).
    QList<json::RootMemberSplitter::Member> members;
    // What the decoder made, for the merge.
    std::any decoded;
    // Set by the decoder: text it does not take whole.
    bool broken = false;
};

// The pool for the records of one file: never waiting behind, nor starving,
// the global pool that the start-up loads share.
int recordPoolThreads();

// A reader over the member's text and the comma or brace after it (a number
// that runs to the end of its text could go on), past the key: the key, or
// nothing when the text is no member.
std::optional<QString> openMember(const MemberBatch &batch, const json::RootMemberSplitter::Member &member,
                                  json::PullReader &in);
// Whether only white space is left of the member, once its value is read.
bool memberEnded(const MemberBatch &batch, const json::RootMemberSplitter::Member &member,
                 const json::PullReader &in);

// `decode` runs on the pool, `merge` on the calling thread in file order.
// False when the text is not a root object of members, a batch is broken, or
// the file cannot be read; whatever was merged is then to be thrown away.
bool readMembersInParallel(QIODevice &device, qint64 chunkSize, const std::function<void(MemberBatch &)> &decode,
                           const std::function<void(MemberBatch &)> &merge);

template<typename R>
struct DecodedMember {
    QString key;
    json::Decoded<R> record;
};

// The members as records: `decodeValue(in, key)` reads one member's value on
// the pool (nothing: text it does not take whole), `take` gets each member
// in file order.
template<typename R, typename DecodeValue, typename Take>
bool readMembersAsRecords(QIODevice &device, qint64 chunkSize, const DecodeValue &decodeValue, const Take &take)
{
    const auto decode = [&decodeValue](MemberBatch &batch) {
        std::vector<DecodedMember<R>> decoded;
        decoded.reserve(size_t(batch.members.size()));
        for (const json::RootMemberSplitter::Member &member : std::as_const(batch.members)) {
            json::PullReader in(nullptr, nullptr);
            auto key = openMember(batch, member, in);
            if (!key) {
                batch.broken = true;
                return;
            }
            std::optional<json::Decoded<R>> record = decodeValue(in, *key);
            if (!record || !memberEnded(batch, member, in)) {
                batch.broken = true;
                return;
            }
            decoded.push_back({std::move(*key), std::move(*record)});
        }
        batch.decoded = std::move(decoded);
    };
    return readMembersInParallel(device, chunkSize, decode, [&take](MemberBatch &batch) {
        for (DecodedMember<R> &member : std::any_cast<std::vector<DecodedMember<R>> &>(batch.decoded))
            take(member);
    });
}

} // namespace rc
