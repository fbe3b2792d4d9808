#pragma once

// One member of a record's keyed JSON: its key, the field it fills, the rule
// for a missing or null value, and the coder of its value, coded in either
// form (the tree, the stream). The rules that make one, and what each
// means, are in core/JsonMemberRules.h.

#include "core/JsonEntryByEntry.h"
#include "core/JsonMemberCoders.h"
#include "core/JsonMemberKeys.h"
#include "core/JsonSkippedEntry.h"
#include "core/JsonStreamCodec.h"

#include <optional>
#include <string_view>
#include <type_traits>

namespace rc::json {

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
            if constexpr (requires { Coder::recycled(std::move(f)); })
                coded = Coder::recycled(std::move(f));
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
            return detail::decodeEachEntry(reader, key, P == Presence::required, out, skipped);
        }
    }
};

} // namespace rc::json
