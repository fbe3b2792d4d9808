#pragma once

#include "crossindex/SqliteDatabase.h"

#include <QtTest>

namespace rc::test {

// A second connection to the store's file: the tests' view of what was
// committed, and the place to plant failure triggers.
inline qint64 countRows(SqliteDatabase &db, const QString &sql, const QList<SqliteValue> &parameters = {})
{
    const auto rows = db.query(sql, parameters);
    if (!rows || rows->isEmpty())
        return -1;
    const SqliteValue value = rows->first().constBegin().value();
    if (const auto *number = std::get_if<qint64>(&value))
        return *number;
    return -1;
}

} // namespace rc::test
