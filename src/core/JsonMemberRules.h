#pragma once

// The rules that make one member of a record's keyed JSON: its key, the
// field it fills, the rule for a missing or null value, and the coder of its
// value (core/JsonMember.h). Records list these in a json::members
// description (core/JsonMembers.h), which derives every JSON form of the
// record from them.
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
// (json::asFileURL: a path written as its file URL text; the coders are in
// core/JsonMemberCoders.h); without one the field's own codec is used
// (ValueCodec / StreamCodec).
//
// Modifiers:
//   .refusing(check)          check(value) -> std::optional<QString>: a text
//                             refuses the record with a DataCorrupted error
//                             at the member; refusingRecord(check) places the
//                             error at the record itself
//   .entryByEntry()           a list or text-keyed dictionary whose entries
//                             fail alone when the record is read with
//                             json::fromJsonEachEntry (core/JsonEntryByEntry.h)

#include "core/JsonMember.h"

#include <optional>
#include <string_view>

namespace rc::json {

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
