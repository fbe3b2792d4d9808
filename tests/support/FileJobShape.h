#pragma once

#include "fileops/FileJobResult.h"

#include <QStringList>
#include <QTest>

#include <functional>

namespace rc::test {

inline QString outcomeName(FileJobOutcome outcome)
{
    switch (outcome) {
    case FileJobOutcome::succeeded: return QStringLiteral("succeeded");
    case FileJobOutcome::failed: return QStringLiteral("failed");
    case FileJobOutcome::rolledBack: return QStringLiteral("rolledBack");
    case FileJobOutcome::skipped: return QStringLiteral("skipped");
    case FileJobOutcome::changedDuringTransfer: return QStringLiteral("changedDuringTransfer");
    case FileJobOutcome::undone: return QStringLiteral("undone");
    }
    return QStringLiteral("?");
}

// The outcomes of a job's items in its order, as "succeeded failed undone".
inline QString outcomeNames(const FileJobResult &job)
{
    QStringList names;
    for (const FileJobItem &item : job.items)
        names.append(outcomeName(item.outcome));
    return names.join(u' ');
}

// What makes a job's result honest, whatever the operation: every item it
// was given once and in its order (`keys`, by `keyOf` an item), the expected
// outcome of each (`outcomes`, as outcomeNames gives them), an error on
// every failure and none on a success or an undone item, the counts adding up to the items, and the job
// cancelled exactly when a cancel left an item undone. Check
// QTest::currentTestFailed() after it.
inline void verifyJobShape(const FileJobResult &job, const QStringList &keys,
                           const std::function<QString(const FileJobItem &)> &keyOf, const QString &outcomes)
{
    QStringList seen;
    for (const FileJobItem &item : job.items)
        seen.append(keyOf(item));
    QCOMPARE(seen, keys);
    QCOMPARE(outcomeNames(job), outcomes);
    qsizetype counted = 0;
    for (FileJobOutcome outcome : {FileJobOutcome::succeeded, FileJobOutcome::failed, FileJobOutcome::rolledBack,
                                   FileJobOutcome::skipped, FileJobOutcome::changedDuringTransfer,
                                   FileJobOutcome::undone})
        counted += job.count(outcome);
    QCOMPARE(counted, job.items.size());
    for (const FileJobItem &item : job.items) {
        // A skipped item may carry the reason it was left alone.
        if (item.outcome != FileJobOutcome::skipped)
            QVERIFY2(isFailure(item.outcome) == item.error.has_value(), qPrintable(keyOf(item)));
        if (item.error)
            QVERIFY2(!item.error->text.isEmpty(), qPrintable(keyOf(item)));
    }
    QCOMPARE(job.cancelled, job.count(FileJobOutcome::undone) > 0);
    QCOMPARE(job.hasFailures(), outcomes.contains(QStringLiteral("failed")) ||
                                    outcomes.contains(QStringLiteral("rolledBack")) ||
                                    outcomes.contains(QStringLiteral("changedDuringTransfer")));
}

// The same for items known by their id.
inline void verifyJobShape(const FileJobResult &job, const QList<QUuid> &ids, const QString &outcomes)
{
    QStringList keys;
    for (const QUuid &id : ids)
        keys.append(id.toString());
    verifyJobShape(job, keys, [](const FileJobItem &item) { return item.id.toString(); }, outcomes);
}

} // namespace rc::test
