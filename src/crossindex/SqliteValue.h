#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace rc {

// One bound parameter or one column value. monostate is SQL NULL; a flag is
// bound as the integer 0 or 1 by the caller.
using SqliteValue = std::variant<std::monostate, QString, qint64, double, QByteArray>;

// A row of a query: column name to value (a later column of the same name
// replaces an earlier one).
using SqliteRow = QHash<QString, SqliteValue>;

template<typename T>
SqliteValue sqliteValue(const std::optional<T> &value)
{
    if (!value)
        return std::monostate{};
    return SqliteValue(*value);
}

inline std::optional<QString> sqliteText(const SqliteValue &value)
{
    if (const auto *text = std::get_if<QString>(&value))
        return *text;
    return std::nullopt;
}

} // namespace rc
