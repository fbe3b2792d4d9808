#pragma once

// One member of a record's keyed JSON: its key, the field it fills, the rule
// for a missing or null value, and the coder of its value. Records list
// these in a json::members description (core/JsonMembers.h), which derives
// every JSON form of the record from them.
//
// Rules (missing and null read alike):
//   required(key, &R::field)            missing fails the record
//   optional(key, &R::optionalField)    std::optional field; left out when
//                                       absent, missing reads as absent
//   withDefault(key, &R::field, value)  missing reads as `value` (a literal;
//                                       without one, the field type's {})
//   withDefaultFrom(key, &R::field, f)  missing reads as f(record), worked
//                                       out once every other member is read
//   derivable(key, &R::field, f)        read as withDefaultFrom; left out
//                                       when written where the field equals
//                                       f(record), so that it reads the same
//   writtenOnly(key, &R::field)         written, never read back
// Any present member of the wrong type fails the record.
//
// A coder as a third argument keeps the value in another form in the file
// (json::asFileURL: a path written as its file URL text); without one the
// field's own codec is used (ValueCodec / StreamCodec).
//
// Modifiers:
//   .refusing(check)          check(value) -> std::optional<QString>: a text
//                             refuses the record with a DataCorrupted error
//                             at the member; refusingRecord(check) places the
//                             error at the record itself
//   .entryByEntry()           a list or text-keyed dictionary whose entries
//                             fail alone when the record is read with
//                             json::fromJsonEachEntry

#include "core/JsonStreamCodec.h"

#include <QLatin1StringView>

#include <cstring>
#include <optional>
#include <string_view>
#include <type_traits>

namespace rc::json {

// ---- coders ----------------------------------------------------------------

template<typename M>
struct AsItself {
    using Coded = M;
};

struct AsFileURL {
    using Coded = FileURL;
    static FileURL toCoded(const QString &path) { return FileURL{path}; }
    static QString fromCoded(FileURL &&url) { return std::move(url.path); }
};
inline constexpr AsFileURL asFileURL{};

// An entry of a list or dictionary read with json::fromJsonEachEntry that did
// not decode: its key in a dictionary (empty in a list) and why.
struct SkippedEntry {
    QString key;
    DecodeError error;
};

// ---- the member ----------------------------------------------------------------

enum class Presence { required, optional, withDefault, withDefaultFrom, derivable, writtenOnly };

struct NoCheck {};
struct ValueInitialized {};

namespace detail {

template<typename F>
struct OptionalOf {
    using type = F;
};
template<typename T>
struct OptionalOf<std::optional<T>> {
    using type = T;
};

template<typename T>
inline constexpr bool kIsEntryList = false;
template<typename V>
inline constexpr bool kIsEntryList<QList<V>> = true;
template<typename T>
inline constexpr bool kIsEntryDictionary = false;
template<typename V>
inline constexpr bool kIsEntryDictionary<QHash<QString, V>> = true;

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

} // namespace detail

template<Presence P, typename Owner, typename Field, typename Coder, typename Extra = ValueInitialized,
         typename Check = NoCheck>
struct Member {
    // The value's type: the field's, or for an optional field its value's.
    using Value = std::conditional_t<P == Presence::optional, typename detail::OptionalOf<Field>::type, Field>;
    using Coded = typename Coder::Coded;
    static constexpr bool kItself = std::is_same_v<Coder, AsItself<Value>>;
    static constexpr bool kRequired = P == Presence::required;
    static constexpr bool kHasEntries =
        kItself && (detail::kIsEntryList<Value> || detail::kIsEntryDictionary<Value>);

    std::string_view key;
    Field Owner::*field = nullptr;
    Extra extra{};
    Check check{};
    bool checkWholeRecord = false;
    bool eachEntry = false;

    template<typename F>
    constexpr Member<P, Owner, Field, Coder, Extra, F> refusing(F refuse) const
    {
        static_assert(P == Presence::required || P == Presence::withDefault, "a check looks at a read value");
        return {key, field, extra, refuse, false, eachEntry};
    }
    template<typename F>
    constexpr Member<P, Owner, Field, Coder, Extra, F> refusingRecord(F refuse) const
    {
        auto member = refusing(refuse);
        member.checkWholeRecord = true;
        return member;
    }
    constexpr Member entryByEntry() const
    {
        static_assert(kHasEntries, "only lists and text-keyed dictionaries are read entry by entry");
        Member member = *this;
        member.eachEntry = true;
        return member;
    }

    // ---- the tree ----

    template<typename R>
    void encodeInto(QJsonObject &object, const R &record) const
    {
        const Field &f = record.*field;
        if constexpr (P == Presence::optional) {
            if (f)
                object.insert(detail::latin1(key), ValueCodec<Coded>::encode(toCoded(*f)));
        } else if constexpr (P == Presence::derivable) {
            if (!(f == extra(record)))
                object.insert(detail::latin1(key), ValueCodec<Coded>::encode(toCoded(f)));
        } else {
            object.insert(detail::latin1(key), ValueCodec<Coded>::encode(toCoded(f)));
        }
    }

    // Reads the member into `record`; false when it was missing or null
    // (its default then waits for finishDecode).
    template<typename R>
    bool decodeFrom(ObjectReader &reader, R &record, QList<SkippedEntry> *skipped) const
    {
        if constexpr (P == Presence::writtenOnly) {
            return true;
        } else {
            Field &f = record.*field;
            bool present = true;
            const bool byEntry = kHasEntries && eachEntry && skipped;
            if constexpr (P == Presence::required) {
                if (byEntry)
                    present = decodeEntries(reader, f, skipped);
                else
                    f = fromCoded(reader.required<Coded>(detail::latin1(key)));
            } else {
                std::optional<Value> value;
                if (byEntry) {
                    Value entries{};
                    if (decodeEntries(reader, entries, skipped))
                        value.emplace(std::move(entries));
                } else if (auto coded = reader.optional<Coded>(detail::latin1(key))) {
                    value.emplace(fromCoded(std::move(*coded)));
                }
                present = value.has_value();
                if constexpr (P == Presence::optional) {
                    // Emplaced rather than assigned: GCC 12 warns (wrongly)
                    // about moving one optional<QString> over another.
                    if (value)
                        f.emplace(std::move(*value));
                    else
                        f.reset();
                } else if constexpr (P == Presence::withDefault) {
                    f = value ? std::move(*value) : fallback();
                } else if (value) {
                    f = std::move(*value);
                }
            }
            if constexpr (!std::is_same_v<Check, NoCheck>) {
                if (reader.ok())
                    if (std::optional<QString> refusal = check(std::as_const(f)))
                        reader.fail(corrupted(checkWholeRecord ? reader.path()
                                                               : joinPath(reader.path(), QString(detail::latin1(key))),
                                              *refusal));
            }
            return present;
        }
    }

    // After every member was read (in either form): a default worked out
    // from the record.
    template<typename R>
    void finishDecode(bool present, R &record) const
    {
        if constexpr (P == Presence::withDefaultFrom || P == Presence::derivable)
            if (!present)
                record.*field = extra(std::as_const(record));
    }

    // ---- the stream ----

    template<typename R>
    void writeTo(StreamWriter &out, const R &record, bool &first) const
    {
        const Field &f = record.*field;
        if constexpr (P == Presence::optional) {
            if (!f)
                return;
        } else if constexpr (P == Presence::derivable) {
            if (f == extra(record))
                return;
        }
        if (!first)
            out.append(',');
        first = false;
        detail::writeKey(out, key);
        if constexpr (P == Presence::optional)
            StreamCodec<Coded>::write(out, toCoded(*f));
        else
            StreamCodec<Coded>::write(out, toCoded(f));
    }

    // The member the reader stands on. Members other than optional ones are
    // read as MemberReader::required: its presence bit tells finishRead
    // whether the default applies.
    template<typename R>
    void readFrom(MemberReader &reader, R &record) const
    {
        if constexpr (P == Presence::writtenOnly) {
            reader.skip();
            return;
        } else {
            readValue(reader, record.*field);
        }
    }

    // After the object: the stated default of a member that was not there,
    // then the check. False refuses the record. Defaults worked out from the
    // record follow, once every member has its value (finishDecode).
    template<typename R>
    bool finishRead(bool present, R &record) const
    {
        if constexpr (P == Presence::withDefault) {
            if (!present)
                record.*field = fallback();
        }
        if constexpr (!std::is_same_v<Check, NoCheck>)
            return !check(std::as_const(record.*field));
        return true;
    }

private:
    void readValue(MemberReader &reader, Field &f) const
    {
        if constexpr (P == Presence::optional) {
            if constexpr (kItself) {
                reader.optional(f);
            } else {
                std::optional<Coded> coded;
                reader.optional(coded);
                if (coded)
                    f.emplace(fromCoded(std::move(*coded)));
                else
                    f.reset();
            }
        } else if constexpr (kItself) {
            reader.required(f);
        } else {
            Coded coded{};
            reader.required(coded);
            f = fromCoded(std::move(coded));
        }
    }

    static decltype(auto) toCoded(const Value &value)
    {
        if constexpr (kItself)
            return (value);
        else
            return Coder::toCoded(value);
    }
    static Value fromCoded(Coded &&coded)
    {
        if constexpr (kItself)
            return std::move(coded);
        else
            return Coder::fromCoded(std::move(coded));
    }
    Value fallback() const
    {
        if constexpr (std::is_same_v<Extra, ValueInitialized>)
            return Value{};
        else
            return Value(extra);
    }

    // The shape of the list or dictionary is checked as a required member's
    // is; its entries fail alone and are listed in `skipped`.
    bool decodeEntries(ObjectReader &reader, Value &out, QList<SkippedEntry> *skipped) const
    {
        if constexpr (!kHasEntries) {
            return false;
        } else {
            return decodeEachEntry(reader, out, skipped);
        }
    }
    bool decodeEachEntry(ObjectReader &reader, Value &out, QList<SkippedEntry> *skipped) const
        requires kHasEntries
    {
        if (!reader.ok())
            return true;
        const QLatin1StringView k = detail::latin1(key);
        const QJsonValue v = reader.object().value(k);
        if (v.isUndefined() || v.isNull()) {
            if constexpr (P == Presence::required)
                reader.fail(missingKey(joinPath(reader.path(), QString(k))));
            return false;
        }
        const QString path = joinPath(reader.path(), QString(k));
        if constexpr (detail::kIsEntryList<Value>) {
            using Entry = typename Value::value_type;
            if (!v.isArray()) {
                reader.fail(typeMismatch(path, QStringLiteral("array")));
                return true;
            }
            const QJsonArray array = v.toArray();
            out.reserve(array.size());
            for (qsizetype i = 0; i < array.size(); ++i) {
                auto entry = ValueCodec<Entry>::decode(array.at(i), joinPath(path, i));
                if (entry)
                    out.append(std::move(*entry));
                else
                    skipped->append({QString(), entry.error()});
            }
        } else {
            using Entry = typename Value::mapped_type;
            if (!v.isObject()) {
                reader.fail(typeMismatch(path, QStringLiteral("object")));
                return true;
            }
            const QJsonObject object = v.toObject();
            out.reserve(object.size());
            for (auto it = object.begin(); it != object.end(); ++it) {
                auto entry = ValueCodec<Entry>::decode(it.value(), joinPath(path, it.key()));
                if (entry)
                    out.insert(it.key(), std::move(*entry));
                else
                    skipped->append({it.key(), entry.error()});
            }
        }
        return true;
    }
};

// ---- the rules ---------------------------------------------------------------------

template<typename Owner, typename F, typename Coder = AsItself<F>>
constexpr auto required(std::string_view key, F Owner::*field, Coder = {})
{
    return Member<Presence::required, Owner, F, Coder>{key, field};
}

template<typename Owner, typename T, typename Coder = AsItself<T>>
constexpr auto optional(std::string_view key, std::optional<T> Owner::*field, Coder = {})
{
    return Member<Presence::optional, Owner, std::optional<T>, Coder>{key, field};
}

template<typename Owner, typename F>
constexpr auto withDefault(std::string_view key, F Owner::*field)
{
    return Member<Presence::withDefault, Owner, F, AsItself<F>>{key, field};
}

template<typename Owner, typename F, typename D>
constexpr auto withDefault(std::string_view key, F Owner::*field, D fallback)
{
    return Member<Presence::withDefault, Owner, F, AsItself<F>, D>{key, field, fallback};
}

template<typename Owner, typename F, typename Compute>
constexpr auto withDefaultFrom(std::string_view key, F Owner::*field, Compute compute)
{
    return Member<Presence::withDefaultFrom, Owner, F, AsItself<F>, Compute>{key, field, compute};
}

template<typename Owner, typename F, typename Compute>
constexpr auto derivable(std::string_view key, F Owner::*field, Compute compute)
{
    return Member<Presence::derivable, Owner, F, AsItself<F>, Compute>{key, field, compute};
}

template<typename Owner, typename F>
constexpr auto writtenOnly(std::string_view key, F Owner::*field)
{
    return Member<Presence::writtenOnly, Owner, F, AsItself<F>>{key, field};
}

} // namespace rc::json
