#include "model/LibrarySortOrder.h"

namespace rc {

QList<LibrarySortField> allLibrarySortFields()
{
    return {LibrarySortField::name, LibrarySortField::creationDate, LibrarySortField::modificationDate};
}

QList<LibrarySortDirection> allLibrarySortDirections()
{
    return {LibrarySortDirection::ascending, LibrarySortDirection::descending};
}

QString rawText(LibrarySortField field)
{
    return json::enumText(field);
}

QString rawText(LibrarySortDirection direction)
{
    return json::enumText(direction);
}

std::optional<LibrarySortField> librarySortFieldFromRawText(const QString &text)
{
    return json::enumFromText<LibrarySortField>(text);
}

std::optional<LibrarySortDirection> librarySortDirectionFromRawText(const QString &text)
{
    return json::enumFromText<LibrarySortDirection>(text);
}

QString menuLabelKey(LibrarySortField field)
{
    return QStringLiteral("sort_field_") + rawText(field);
}

QString menuLabelKey(LibrarySortDirection direction)
{
    return QStringLiteral("sort_order_") + rawText(direction);
}

} // namespace rc
