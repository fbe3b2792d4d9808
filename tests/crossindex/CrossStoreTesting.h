#pragma once

#include "crossindex/CrossAnalysisStore.h"
#include "crossindex/ManagementFirstPaintGateView.h"
#include "crossindex/SqliteDatabase.h"

#include "support/FakeClock.h"
#include "support/TestEnvironment.h"

#include <QtTest>

#include <memory>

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

// Page 3's first-paint gate, open until a time the test sets.
class FixedGate final : public ManagementFirstPaintGateView
{
public:
    qint64 until = 0;
    qint64 managementActiveUntilMs() const override { return until; }
};

// A store on "cross.sqlite" in a temporary environment, on a fake clock,
// with its own dirty queue. Taken down with the gate view uninstalled.
struct StoreFixture {
    TestEnvironment env;
    FakeClock clock;
    std::unique_ptr<CrossStoreDirtyQueue> queue;
    std::unique_ptr<CrossAnalysisStore> store;

    StoreFixture() { restart(); }
    ~StoreFixture() { installManagementFirstPaintGateView(nullptr); }
    StoreFixture(const StoreFixture &) = delete;
    StoreFixture &operator=(const StoreFixture &) = delete;

    QString path() const { return env.storageFolder() + QStringLiteral("/cross.sqlite"); }
    // Runs posted events, the store's statements and the pool's jobs until
    // none of them has more to do: an operation goes to the database thread
    // and back for each chunk.
    void settle()
    {
        for (int round = 0; round < 100000; ++round) {
            store->waitForDatabaseThread();
            QThreadPool::globalInstance()->waitForDone();
            drainEvents(); // resumes the operations, which may queue more
            if (!store->isDatabaseThreadBusy() && QThreadPool::globalInstance()->activeThreadCount() == 0)
                return;
        }
        QFAIL("the store never settled");
    }
    // A new process on the same file: fresh store, fresh queue.
    void restart()
    {
        store.reset();
        queue = std::make_unique<CrossStoreDirtyQueue>();
        store = std::make_unique<CrossAnalysisStore>(path(), clock, *queue);
    }
};

} // namespace rc::test
