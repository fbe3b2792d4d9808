#pragma once

// How an enumeration is written in JSON, declared beside the enumeration:
// its cases' texts (EnumTexts) or its case names (EnumCases).

#include <QLatin1StringView>
#include <QString>

#include <array>
#include <optional>
#include <type_traits>
#include <utility>

namespace rc::json {

// Specialize with `static constexpr std::array<std::pair<E, const char *>, N> values`.
template<typename E>
struct EnumTexts;
// Same shape; the enumeration is written as {"caseName":{}}.
template<typename E>
struct EnumCases;

template<typename E>
concept TextEnum = std::is_enum_v<E> && requires { EnumTexts<E>::values; };
template<typename E>
concept CaseEnum = std::is_enum_v<E> && requires { EnumCases<E>::values; };

template<TextEnum E>
QString enumText(E value)
{
    for (const auto &[v, text] : EnumTexts<E>::values)
        if (v == value)
            return QString::fromUtf8(text);
    return {};
}

template<TextEnum E>
std::optional<E> enumFromText(const QString &text)
{
    for (const auto &[v, t] : EnumTexts<E>::values)
        if (text == QLatin1StringView(t))
            return v;
    return std::nullopt;
}

} // namespace rc::json
