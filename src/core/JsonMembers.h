#pragma once

// One description of a record's keyed members, from which every JSON form of
// the record is derived: the tree (toJson/fromJson, through QJsonObject) and
// the stream (writeJson/readJson, straight to and from bytes). Each key is
// written once, in the description; the sorted key order the files hold
// (QJsonObject's) is worked out from it at compile time.
//
// A new record declares its members in its .cpp, in the order fromJson
// reads them (the first failure in that order is the error reported), and
// defines its coding functions from the description:
//
//     namespace {
//     constexpr auto kMembers = json::members<FCPEvent>(
//         json::required("id", &FCPEvent::id),
//         json::required("url", &FCPEvent::url, json::asFileURL),
//         json::withDefault("videoCount", &FCPEvent::videoCount, 0),
//         json::required("renderStats", &FCPEvent::renderStats),
//         json::optional("creationDate", &FCPEvent::creationDate));
//     } // namespace
//
//     QJsonValue FCPEvent::toJson() const { return json::toJson<kMembers>(*this); }
//     json::Decoded<FCPEvent> FCPEvent::fromJson(const QJsonValue &value, const QString &path)
//     {
//         return json::fromJson<kMembers>(value, path);
//     }
//     // Only for records of the large store files (declared in the header):
//     void FCPEvent::writeJson(json::StreamWriter &out) const { json::writeJson<kMembers>(out, *this); }
//     bool FCPEvent::readJson(json::PullReader &in, FCPEvent &out) { return json::readJson<kMembers>(in, out); }
//
// The rules and coders of a member are in core/JsonMemberRules.h. A
// description may start with another one (the members a family of records
// shares, as json::members<Derived>(kBaseMembers, ...)). Records that are one
// of a few cases under a "type" key use core/JsonTagged.h instead.
//
// The stream form gives the tree form's bytes and accepts what the tree form
// accepts; its errors are the tree's (core/JsonStreamCodec.h).

#include "core/JsonMemberRules.h"

#include <algorithm>
#include <array>
#include <tuple>
#include <utility>

namespace rc::json {

template<typename Record, typename... Ms>
class Members
{
public:
    using RecordType = Record;
    static constexpr size_t kCount = sizeof...(Ms);
    static_assert(kCount > 0 && kCount <= 64, "a record has 1 to 64 members");

    std::tuple<Ms...> list;
    // Keys in the order QJsonObject keeps them (byte order: keys are ASCII),
    // and for each place in that order the member's index in `list`.
    std::array<std::string_view, kCount> sortedKeys{};
    std::array<size_t, kCount> sortedIndex{};
    quint64 requiredMask = 0; // bits by place in the sorted order

    constexpr explicit Members(std::tuple<Ms...> members) : list(std::move(members))
    {
        std::array<std::string_view, kCount> keys = std::apply([](const auto &...m) {
            return std::array<std::string_view, kCount>{m.key...};
        }, list);
        for (std::string_view key : keys)
            if (!detail::isPlainKey(key))
                throw "a member key is not plain ASCII";
        for (size_t i = 0; i < kCount; ++i)
            sortedIndex[i] = i;
        // Insertion sort: a record has few members, and this runs at compile time.
        for (size_t i = 1; i < kCount; ++i)
            for (size_t j = i; j > 0 && keys[sortedIndex[j]] < keys[sortedIndex[j - 1]]; --j)
                std::swap(sortedIndex[j], sortedIndex[j - 1]);
        for (size_t k = 0; k < kCount; ++k) {
            sortedKeys[k] = keys[sortedIndex[k]];
            if (k > 0 && sortedKeys[k] == sortedKeys[k - 1])
                throw "a member key is listed twice";
        }
        const std::array<bool, kCount> isRequired{Ms::kRequired...};
        for (size_t k = 0; k < kCount; ++k)
            if (isRequired[sortedIndex[k]])
                requiredMask |= quint64(1) << k;
    }

    // The place in the sorted order of the member at `index` of `list`.
    constexpr size_t placeOf(size_t index) const
    {
        for (size_t k = 0; k < kCount; ++k)
            if (sortedIndex[k] == index)
                return k;
        return kCount;
    }

    // ---- the forms (called through json::toJson<D> and the others) ----

    template<const auto &D>
    static QJsonValue encodeTree(const Record &record)
    {
        // Inserted in key order, so each insert lands at the end.
        QJsonObject object;
        [&]<size_t... K>(std::index_sequence<K...>) {
            (std::get<D.sortedIndex[K]>(D.list).encodeInto(object, record), ...);
        }(std::make_index_sequence<kCount>{});
        return object;
    }

    template<const auto &D>
    static Decoded<Record> decodeTree(const QJsonValue &value, const QString &path, QList<SkippedEntry> *skipped)
    {
        ObjectReader reader(value, path);
        Record record{};
        if (!reader.ok())
            return std::unexpected(reader.error());
        QList<SkippedEntry> entries;
        QList<SkippedEntry> *const entriesOut = skipped ? &entries : nullptr;
        [&]<size_t... I>(std::index_sequence<I...>) {
            const std::array<bool, kCount> present{std::get<I>(D.list).decodeFrom(reader, record, entriesOut)...};
            if (reader.ok())
                (std::get<I>(D.list).finishDecode(present[I], record), ...);
        }(std::make_index_sequence<kCount>{});
        if (!reader.ok())
            return std::unexpected(reader.error());
        if (skipped)
            skipped->append(entries);
        return record;
    }

    template<const auto &D>
    static void writeStream(StreamWriter &out, const Record &record)
    {
        out.append('{');
        bool first = true;
        [&]<size_t... K>(std::index_sequence<K...>) {
            (std::get<D.sortedIndex[K]>(D.list).writeTo(out, record, first), ...);
        }(std::make_index_sequence<kCount>{});
        out.append('}');
    }

    template<const auto &D>
    static bool readStream(PullReader &in, Record &record)
    {
        MemberReader reader(in, D.sortedKeys);
        while (reader.next()) {
            const size_t place = size_t(reader.index());
            [&]<size_t... K>(std::index_sequence<K...>) {
                (void)((place == K && (std::get<D.sortedIndex[K]>(D.list).readFrom(reader, record), true)) || ...);
            }(std::make_index_sequence<kCount>{});
        }
        if (!reader.finish(D.requiredMask))
            return false;
        return [&]<size_t... I>(std::index_sequence<I...>) {
            if (!(std::get<I>(D.list).finishRead(reader.has(int(D.placeOf(I))), record) && ...))
                return false;
            (std::get<I>(D.list).finishDecode(reader.has(int(D.placeOf(I))), record), ...);
            return true;
        }(std::make_index_sequence<kCount>{});
    }
};

namespace detail {

template<typename T>
inline constexpr bool kIsMembers = false;
template<typename Record, typename... Ms>
inline constexpr bool kIsMembers<Members<Record, Ms...>> = true;

template<typename A>
constexpr auto memberTuple(const A &a)
{
    if constexpr (kIsMembers<A>)
        return a.list;
    else
        return std::tuple<A>(a);
}

template<const auto &D>
using RecordOf = typename std::remove_cvref_t<decltype(D)>::RecordType;

} // namespace detail

// The description of `Record`: its members, or descriptions whose members it
// starts with (a base record's), in the order they are read.
template<typename Record, typename... Args>
constexpr auto members(const Args &...args)
{
    return std::apply([](const auto &...m) { return Members<Record, std::remove_cvref_t<decltype(m)>...>(std::tuple(m...)); },
                      std::tuple_cat(detail::memberTuple(args)...));
}

// ---- the forms of a described record ------------------------------------------------
// `D` is a constexpr description: json::members (here) or json::tagged
// (core/JsonTagged.h).

template<const auto &D>
QJsonValue toJson(const detail::RecordOf<D> &record)
{
    return std::remove_cvref_t<decltype(D)>::template encodeTree<D>(record);
}

template<const auto &D>
Decoded<detail::RecordOf<D>> fromJson(const QJsonValue &value, const QString &path)
{
    return std::remove_cvref_t<decltype(D)>::template decodeTree<D>(value, path, nullptr);
}

// The same, with the members marked entryByEntry() read entry by entry: an
// entry that does not decode is left out, and listed in `skipped` when the
// record as a whole decodes.
template<const auto &D>
Decoded<detail::RecordOf<D>> fromJsonEachEntry(const QJsonValue &value, const QString &path,
                                               QList<SkippedEntry> &skipped)
{
    return std::remove_cvref_t<decltype(D)>::template decodeTree<D>(value, path, &skipped);
}

// The same, giving only the skipped entries' errors (none when `skipped` is
// null).
template<const auto &D>
Decoded<detail::RecordOf<D>> fromJsonEachEntry(const QJsonValue &value, const QString &path,
                                               QList<DecodeError> *skipped)
{
    QList<SkippedEntry> entries;
    auto record = fromJsonEachEntry<D>(value, path, entries);
    if (skipped)
        for (const SkippedEntry &entry : std::as_const(entries))
            skipped->append(entry.error);
    return record;
}

template<const auto &D>
void writeJson(StreamWriter &out, const detail::RecordOf<D> &record)
{
    std::remove_cvref_t<decltype(D)>::template writeStream<D>(out, record);
}

// `record` is a default-built record.
template<const auto &D>
bool readJson(PullReader &in, detail::RecordOf<D> &record)
{
    return std::remove_cvref_t<decltype(D)>::template readStream<D>(in, record);
}

// Records kept as a plain struct of their members and built from it (the
// struct is what `D` describes): `T` is built from the struct read.
template<const auto &D, typename T>
Decoded<T> fromJsonBuilding(const QJsonValue &value, const QString &path)
{
    auto members = fromJson<D>(value, path);
    if (!members)
        return std::unexpected(members.error());
    return T(std::move(*members));
}

template<const auto &D, typename T>
bool readJsonBuilding(PullReader &in, T &out)
{
    detail::RecordOf<D> members{};
    if (!readJson<D>(in, members))
        return false;
    out = T(std::move(members));
    return true;
}

namespace detail {
// Lists element by element: Qt's own list comparison cannot be named for a
// record that holds a list of itself. Two copies of one list (the parts of a
// stored tree that a newer one shares) are equal without a look at an
// element.
template<typename T>
bool sameValue(const T &a, const T &b)
{
    return a == b;
}
template<typename T>
bool sameValue(const QList<T> &a, const QList<T> &b)
{
    return a.size() == b.size() && (a.constData() == b.constData() || std::equal(a.cbegin(), a.cend(), b.cbegin()));
}
} // namespace detail

// Whether two records hold equal values in every described member: then
// every form of them is the same text.
template<const auto &D>
bool equalMembers(const detail::RecordOf<D> &a, const detail::RecordOf<D> &b)
{
    return std::apply([&](const auto &...member) { return (detail::sameValue(a.*(member.field), b.*(member.field)) && ...); },
                      D.list);
}

} // namespace rc::json
