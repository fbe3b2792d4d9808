#pragma once

#include "core/JsonEnumTexts.h"

#include <QList>
#include <QString>

#include <optional>

namespace rc {

// The sort order the user picks for the libraries, media folders and media
// files lists. Preferences keep the raw texts; `id` is the raw text.
enum class LibrarySortField { name, creationDate, modificationDate };
enum class LibrarySortDirection { ascending, descending };

QList<LibrarySortField> allLibrarySortFields();
QList<LibrarySortDirection> allLibrarySortDirections();

QString rawText(LibrarySortField field);
QString rawText(LibrarySortDirection direction);
// Nothing for any other text (letter case matters).
std::optional<LibrarySortField> librarySortFieldFromRawText(const QString &text);
std::optional<LibrarySortDirection> librarySortDirectionFromRawText(const QString &text);

// Catalog keys of the sort menu's labels ("sort_field_name", "sort_order_ascending").
QString menuLabelKey(LibrarySortField field);
QString menuLabelKey(LibrarySortDirection direction);

inline size_t qHash(LibrarySortField f, size_t seed = 0) noexcept { return ::qHash(int(f), seed); }
inline size_t qHash(LibrarySortDirection d, size_t seed = 0) noexcept { return ::qHash(int(d), seed); }

} // namespace rc

template<>
struct rc::json::EnumTexts<rc::LibrarySortField> {
    static constexpr std::array<std::pair<rc::LibrarySortField, const char *>, 3> values{
        {{rc::LibrarySortField::name, "name"},
         {rc::LibrarySortField::creationDate, "creationDate"},
         {rc::LibrarySortField::modificationDate, "modificationDate"}}};
};
template<>
struct rc::json::EnumTexts<rc::LibrarySortDirection> {
    static constexpr std::array<std::pair<rc::LibrarySortDirection, const char *>, 2> values{
        {{rc::LibrarySortDirection::ascending, "ascending"}, {rc::LibrarySortDirection::descending, "descending"}}};
};
