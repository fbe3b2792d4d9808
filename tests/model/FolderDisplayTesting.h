#pragma once

// The display texts that media folders and monitored folders share: rows of
// a resolved path and a last known path ("-" for absent) with the name and
// path the folder shows.

#include <QString>
#include <QtTest>

namespace rc::test {

inline void addDisplayTextColumns()
{
    QTest::addColumn<QString>("resolved"); // "-" for absent
    QTest::addColumn<QString>("lastKnown");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");
}

template<typename Folder>
void compareDisplayTexts()
{
    QFETCH(QString, resolved);
    QFETCH(QString, lastKnown);
    QFETCH(QString, name);
    QFETCH(QString, path);
    Folder f;
    if (resolved != QLatin1String("-"))
        f.resolvedURL = resolved;
    if (lastKnown != QLatin1String("-"))
        f.lastKnownPath = lastKnown;
    QCOMPARE(f.displayName(), name);
    QCOMPARE(f.displayPath(), path);
}

} // namespace rc::test
