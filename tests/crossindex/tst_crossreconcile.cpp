#include "CrossStoreTesting.h"
#include "support/LogCapture.h"

#include <QtTest>

#include <sqlite3.h>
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

    // A queued sync that fails is carried out all the same: a wait for the
    // queued syncs ends, the failure is logged and named, and its half stays
    // unrecorded until that path syncs.
    void aFailedEntryEndsTheWaitAndKeepsItsHalfUnrecorded_data()
    {
        QTest::addColumn<QStringList>("steps"); // "kind path ok|fail", in order
        QTest::addColumn<bool>("awaits");
        QTest::addColumn<QStringList>("failed");
        QTest::addColumn<bool>("libraryRecorded");
        QTest::addColumn<bool>("mediaRecorded");
        QTest::newRow("one library fails, the other syncs")
            << QStringList{"library /L1 fail", "library /L2 ok", "folder /F ok"} << false << QStringList{"/L1"}
            << false << true;
        QTest::newRow("the failed library syncs when marked again")
            << QStringList{"library /L1 fail", "library /L2 ok", "folder /F ok", "library /L1 ok"} << false
            << QStringList{} << true << true;
        QTest::newRow("a failure before the others are carried out")
            << QStringList{"library /L1 fail", "folder /F ok"} << true << QStringList{"/L1"} << false << true;
        QTest::newRow("the folder fails")
            << QStringList{"library /L1 ok", "library /L2 ok", "folder /F fail"} << false << QStringList{"/F"}
            << true << false;
        QTest::newRow("a path not queued fails")
            << QStringList{"library /L1 ok", "library /L2 ok", "folder /F ok", "library /L3 fail"} << false
            << QStringList{} << true << true;
        QTest::newRow("a library of the same name as the failed folder syncs")
            << QStringList{"library /L1 ok", "library /L2 ok", "folder /F fail", "library /F ok"} << false
            << QStringList{"/F"} << true << false;
    }
    void aFailedEntryEndsTheWaitAndKeepsItsHalfUnrecorded()
    {
        QFETCH(QStringList, steps);
        QFETCH(bool, awaits);
        QFETCH(QStringList, failed);
        QFETCH(bool, libraryRecorded);
        QFETCH(bool, mediaRecorded);
        QVERIFY(reconcile({QStringLiteral("/L1"), QStringLiteral("/L2")}, {QStringLiteral("/F")}, QStringLiteral("snap1"),
                          QStringLiteral("sig1")));
        QVERIFY(m_fx->store->awaitsQueuedSyncs());
        test::LogCapture log;
        qsizetype failures = 0;
        for (const QString &step : std::as_const(steps)) {
            const QStringList parts = step.split(u' ');
            const auto kind = parts.at(0) == u"library" ? CrossStoreDirtyQueue::Kind::library
                                                         : CrossStoreDirtyQueue::Kind::folder;
            const bool ok = parts.at(2) == u"ok";
            failures += ok ? 0 : 1;
            QCoro::waitFor(m_fx->store->entryFinished(kind, parts.at(1), ok));
        }
        QCOMPARE(m_fx->store->awaitsQueuedSyncs(), awaits);
        QCOMPARE(m_fx->store->failedQueuedSyncs(), failed);
        QCOMPARE(log.linesContaining(QStringLiteral("동기화 실패")).size(), failures);
        QCOMPARE(meta(QStringLiteral("last_library_snapshot_id")).has_value(), libraryRecorded);
        QCOMPARE(meta(QStringLiteral("last_media_signature")).has_value(), mediaRecorded);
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
    void statementsRunOffTheCallingThread_data()
    {
        QTest::addColumn<int>("operation");
        QTest::newRow("the start's reconciliation clears a changed library half") << 0;
        QTest::newRow("a library's removal") << 1;
        QTest::newRow("a library's sync") << 2;
        QTest::newRow("a setting read") << 3;
    }
    void statementsRunOffTheCallingThread()
    {
        QFETCH(int, operation);
        QVERIFY(reconcile({}, {}, QStringLiteral("snap1"), QStringLiteral("sig1")));
        QVERIFY(QCoro::waitFor(m_fx->store->syncLibraryScan(QStringLiteral("/L1"), QStringLiteral("L1"), m_fx->clock.now(), {ref(QStringLiteral("a"))})));
        // SQLite calls the progress handler on the thread that runs the
        // statement, every few of its steps.
        QSet<QThread *> threads;
        QMutex lock;
        struct Seen {
            QSet<QThread *> *threads;
            QMutex *lock;
        } seen{&threads, &lock};
        sqlite3_progress_handler(
            m_fx->store->db().connection().handle(), 1,
            [](void *context) {
                auto *s = static_cast<Seen *>(context);
                QMutexLocker locked(s->lock);
                s->threads->insert(QThread::currentThread());
                return 0;
            },
            &seen);
        switch (operation) {
        case 0:
            QVERIFY(reconcile({QStringLiteral("/L1")}, {}, QStringLiteral("snap2"), QStringLiteral("sig1")));
            break;
        case 1:
            QVERIFY(QCoro::waitFor(m_fx->store->removeLibraryScan(QStringLiteral("/L1"))));
            break;
        case 2:
            QVERIFY(QCoro::waitFor(m_fx->store->syncLibraryScan(QStringLiteral("/L1"), QStringLiteral("L1"), m_fx->clock.now(), {ref(QStringLiteral("b"))})));
            break;
        default:
            QCOMPARE(meta(QStringLiteral("last_library_snapshot_id")), std::optional(QStringLiteral("snap1")));
        }
        m_fx->store->waitForDatabaseThread();
        sqlite3_progress_handler(m_fx->store->db().connection().handle(), 0, nullptr, nullptr);
        QMutexLocker locked(&lock);
        QVERIFY(!threads.isEmpty());
        QVERIFY(!threads.contains(QThread::currentThread()));
        QCOMPARE(m_fx->store->assetRefIDs(QStringLiteral("/L1")).isEmpty(), operation < 2);
    }

    void clearingWaitsForARunningSync()
    {
        QVERIFY(reconcile({}, {}, QStringLiteral("snap1"), QStringLiteral("sig1")));
        test::FixedGate gate;
        installManagementFirstPaintGateView(&gate);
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
