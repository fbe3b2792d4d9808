#include "CrossStoreTesting.h"

#include <QtTest>
#include <qcoro/qcorotask.h>

using namespace rc;

namespace {

LibraryAssetRefRow ref(const QString &id)
{
    LibraryAssetRefRow row;
    row.id = id;
    row.role = QStringLiteral("original");
    row.absPath = QStringLiteral("/m/") + id;
    row.fileName = id;
    row.sizeBytes = 1;
    row.mediaType = QStringLiteral("video");
    return row;
}

} // namespace

class TestCrossReconcile : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::StoreFixture> m_fx;

    void restart() { m_fx->restart(); }
    std::optional<QString> meta(const QString &key)
    {
        const auto value = QCoro::waitFor(m_fx->store->metaValue(key));
        return value ? *value : std::nullopt;
    }
    bool reconcile(QStringList libraries, QStringList folders, QString id, QString signature)
    {
        return QCoro::waitFor(m_fx->store->reconcileSnapshotMeta(libraries, folders, id, signature));
    }
    void finishAll(const DrainedBatch &batch)
    {
        for (const QString &p : batch.librarySync)
            QCoro::waitFor(m_fx->store->entryFinished(CrossStoreDirtyQueue::Kind::library, p, true));
        for (const QString &p : batch.folderSync)
            QCoro::waitFor(m_fx->store->entryFinished(CrossStoreDirtyQueue::Kind::folder, p, true));
    }

private slots:
    void init()
    {
        m_fx = std::make_unique<test::StoreFixture>();
    }
    void cleanup()
    {
        m_fx.reset();
    }

    void firstStartQueuesEverythingAndRecordsAfterTheDrain()
    {
        QVERIFY(!meta(QStringLiteral("never")).has_value());
        QVERIFY(reconcile({QStringLiteral("/L1"), QStringLiteral("/L2")}, {QStringLiteral("/F")},
                          QStringLiteral("snap1"), QStringLiteral("sig1")));
        const DrainedBatch batch = m_fx->queue->drainBatch(4, 4);
        QCOMPARE(batch.librarySync.size(), 2);
        QCOMPARE(batch.folderSync, QStringList{QStringLiteral("/F")});
        QVERIFY(!meta(QStringLiteral("last_library_snapshot_id")).has_value());

        finishAll(batch);
        QCOMPARE(meta(QStringLiteral("last_library_snapshot_id")), std::optional(QStringLiteral("snap1")));
        QCOMPARE(meta(QStringLiteral("last_media_signature")), std::optional(QStringLiteral("sig1")));
        QVERIFY(meta(QStringLiteral("last_rebuild_at")).has_value());

        // Same snapshot next start: nothing deleted, nothing queued.
        QVERIFY(QCoro::waitFor(m_fx->store->syncLibraryScan(QStringLiteral("/L1"), QStringLiteral("L1"), m_fx->clock.now(), {ref(QStringLiteral("a"))})));
        restart();
        QVERIFY(reconcile({QStringLiteral("/L1")}, {QStringLiteral("/F")}, QStringLiteral("snap1"), QStringLiteral("sig1")));
        QVERIFY(m_fx->queue->isEmpty());
        QCOMPARE(m_fx->store->assetRefIDs(QStringLiteral("/L1")).size(), 1);
    }

    void quitBeforeTheDrainCountsAsChangedNextStart()
    {
        QVERIFY(reconcile({QStringLiteral("/L1")}, {}, QStringLiteral("snap1"), QStringLiteral("sig1")));
        // The folder half had nothing to queue and is recorded at once.
        QCOMPARE(meta(QStringLiteral("last_media_signature")), std::optional(QStringLiteral("sig1")));
        QVERIFY(!meta(QStringLiteral("last_library_snapshot_id")).has_value());

        restart(); // quit with /L1 still queued
        QVERIFY(reconcile({QStringLiteral("/L1")}, {}, QStringLiteral("snap1"), QStringLiteral("sig1")));
        const DrainedBatch batch = m_fx->queue->drainBatch(4, 4);
        QCOMPARE(batch.librarySync, QStringList{QStringLiteral("/L1")});

        // A failed sync keeps the half unrecorded as well.
        QCoro::waitFor(m_fx->store->entryFinished(CrossStoreDirtyQueue::Kind::library, QStringLiteral("/L1"), false));
        QVERIFY(!meta(QStringLiteral("last_library_snapshot_id")).has_value());
    }

    void onlyTheChangedHalfIsCleared()
    {
        QVERIFY(reconcile({}, {}, QStringLiteral("snap1"), QStringLiteral("sig1")));
        QVERIFY(QCoro::waitFor(m_fx->store->syncLibraryScan(QStringLiteral("/L1"), QStringLiteral("L1"), m_fx->clock.now(), {ref(QStringLiteral("a"))})));
        QVERIFY(QCoro::waitFor(m_fx->store->syncMediaScan(QStringLiteral("/F"), QStringLiteral("F"), m_fx->clock.now(), {})));

        restart();
        QVERIFY(reconcile({QStringLiteral("/L1")}, {QStringLiteral("/F")}, QStringLiteral("snap1"), QStringLiteral("sig2")));
        const DrainedBatch batch = m_fx->queue->drainBatch(4, 4);
        QVERIFY(batch.librarySync.isEmpty());
        QCOMPARE(batch.folderSync, QStringList{QStringLiteral("/F")});
        QCOMPARE(m_fx->store->assetRefIDs(QStringLiteral("/L1")).size(), 1);
        QCOMPARE(test::countRows(m_fx->store->db().connection(), QStringLiteral("SELECT COUNT(*) FROM cross_media_scan")), 0);
    }

    void removalsDropTheirRows()
    {
        QVERIFY(QCoro::waitFor(m_fx->store->syncLibraryScan(QStringLiteral("/L1"), QStringLiteral("L1"), m_fx->clock.now(), {ref(QStringLiteral("a"))})));
        QVERIFY(QCoro::waitFor(m_fx->store->removeLibraryScan(QStringLiteral("/elsewhere"))));
        QCOMPARE(m_fx->store->assetRefIDs(QStringLiteral("/L1")).size(), 1);
        QVERIFY(QCoro::waitFor(m_fx->store->removeLibraryScan(QStringLiteral("/L1"))));
        QVERIFY(m_fx->store->assetRefIDs(QStringLiteral("/L1")).isEmpty());
    }

    // Emptying a large library's rows is seconds of SQLite: the thread that
    // asks (the main thread at start-up) must not be the one that runs it.
    void theCallingThreadOnlyWaits_data()
    {
        QTest::addColumn<bool>("reconciles");
        QTest::newRow("the start's reconciliation clears a changed library half") << true;
        QTest::newRow("a library's removal") << false;
    }
    void theCallingThreadOnlyWaits()
    {
        QFETCH(bool, reconciles);
        QVERIFY(reconcile({}, {}, QStringLiteral("snap1"), QStringLiteral("sig1")));
        QVERIFY(QCoro::waitFor(m_fx->store->syncLibraryScan(QStringLiteral("/L1"), QStringLiteral("L1"), m_fx->clock.now(), {ref(QStringLiteral("a"))})));
        SqliteDatabase check;
        QVERIFY(check.open(m_fx->path()));
        QCOMPARE(test::countRows(check, QStringLiteral("SELECT COUNT(*) FROM cross_library_asset_ref")), 1);

        auto operation = reconciles ? m_fx->store->reconcileSnapshotMeta({QStringLiteral("/L1")}, {}, QStringLiteral("snap2"), QStringLiteral("sig1"))
                                    : m_fx->store->removeLibraryScan(QStringLiteral("/L1"));
        // No event of this thread has run since the call: the rows went on
        // another thread, and the operation goes on here once it may.
        m_fx->store->waitForDatabaseThread();
        QCOMPARE(test::countRows(check, QStringLiteral("SELECT COUNT(*) FROM cross_library_asset_ref")), 0);
        QVERIFY(!operation.isReady());
        m_fx->settle();
        QVERIFY(operation.isReady());
    }

    void clearingWaitsForARunningSync()
    {
        QVERIFY(reconcile({}, {}, QStringLiteral("snap1"), QStringLiteral("sig1")));
        test::FixedGate gate;
        installFirstPaintGateView(&gate);
        gate.until = m_fx->clock.monotonicMs() + 5000;
        QList<LibraryAssetRefRow> rows;
        for (int i = 0; i < 100; ++i)
            rows.append(ref(QStringLiteral("r%1").arg(i)));
        auto sync = m_fx->store->syncLibraryScan(QStringLiteral("/L1"), QStringLiteral("L1"), m_fx->clock.now(), rows);
        m_fx->settle(); // the sync now waits inside its transaction
        auto clear = m_fx->store->clearScanTables();
        m_fx->settle();
        QVERIFY(!clear.isReady());
        for (int step = 0; step < 100 && !(sync.isReady() && clear.isReady()); ++step) {
            m_fx->clock.advance(std::chrono::milliseconds(50));
            m_fx->settle();
        }
        QVERIFY(sync.isReady());
        QVERIFY(clear.isReady());
        // The clearing ran after the commit, not inside the transaction
        // (which would have been undone or have undone it).
        QVERIFY(m_fx->store->assetRefIDs(QStringLiteral("/L1")).isEmpty());
        QCOMPARE(test::countRows(m_fx->store->db().connection(), QStringLiteral("SELECT COUNT(*) FROM cross_library_scan")), 0);
        // And the next start rebuilds instead of trusting the old snapshot.
        restart();
        QVERIFY(reconcile({QStringLiteral("/L1")}, {}, QStringLiteral("snap1"), QStringLiteral("sig1")));
        QCOMPARE(m_fx->queue->drainBatch(4, 4).librarySync, QStringList{QStringLiteral("/L1")});
    }
};

QTEST_GUILESS_MAIN(TestCrossReconcile)
#include "tst_crossreconcile.moc"
