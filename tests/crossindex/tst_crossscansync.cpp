#include "CrossStoreTesting.h"
#include "support/LogCapture.h"

#include <QtTest>
#include <qcoro/qcorotask.h>

using namespace rc;

namespace {

LibraryAssetRefRow ref(const QString &id, const QString &absPath, std::optional<QString> target = std::nullopt,
                       qint64 size = 10)
{
    LibraryAssetRefRow row;
    row.id = id;
    row.role = target ? QStringLiteral("symlink") : QStringLiteral("original");
    row.absPath = absPath;
    row.symlinkTarget = target;
    row.fileName = absPath.section(QLatin1Char('/'), -1);
    row.sizeBytes = size;
    row.mediaType = QStringLiteral("video");
    return row;
}

MediaAssetInput asset(const QString &absPath, qint64 size = 10, std::optional<QString> stableKey = std::nullopt)
{
    MediaAssetInput input;
    input.absPath = absPath;
    input.relativePathFromRoot = absPath.section(QLatin1Char('/'), -1);
    input.stableKey = stableKey;
    input.fileName = absPath.section(QLatin1Char('/'), -1);
    input.sizeBytes = size;
    input.mediaType = QStringLiteral("video");
    return input;
}

QList<LibraryAssetRefRow> refs(const QString &prefix, int count)
{
    QList<LibraryAssetRefRow> rows;
    for (int i = 0; i < count; ++i)
        rows.append(ref(prefix + QString::number(i), QStringLiteral("/m/%1%2.mov").arg(prefix).arg(i)));
    return rows;
}

const QString kLib = QStringLiteral("/Volumes/M/Wedding.fcpbundle");
const QString kFolder = QStringLiteral("/m");

} // namespace

class TestCrossScanSync : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::StoreFixture> m_fx;
    std::unique_ptr<SqliteDatabase> m_check;

    qint64 count(const QString &sql, const QList<SqliteValue> &parameters = {})
    {
        return test::countRows(*m_check, sql, parameters);
    }
    bool syncLibrary(QList<LibraryAssetRefRow> rows)
    {
        return QCoro::waitFor(m_fx->store->syncLibraryScan(kLib, QStringLiteral("Wedding"), m_fx->clock.now(), rows));
    }
    bool syncFolder(QList<MediaAssetInput> inputs)
    {
        return QCoro::waitFor(m_fx->store->syncMediaScan(kFolder, QStringLiteral("m"), m_fx->clock.now(), inputs));
    }
    QString edgeKind(const QString &refID, const QString &absPath)
    {
        const auto rows = m_check->query(QStringLiteral("SELECT match_kind FROM cross_asset_match_edge WHERE ref_stable_id = ? AND asset_row_id = ?"),
                                         {refID, mediaAssetRowID(kFolder, absPath)});
        return rows && !rows->isEmpty() ? sqliteText(rows->first().value(QStringLiteral("match_kind"))).value_or(QString())
                                        : QString();
    }

private slots:
    void init()
    {
        m_fx = std::make_unique<test::StoreFixture>();
        const QString path = m_fx->path();
        m_fx->store->db().connection(); // set up the schema before the second connection looks
        m_check = std::make_unique<SqliteDatabase>();
        QVERIFY(m_check->open(path).has_value());
        QVERIFY(m_check->execute(QStringLiteral("PRAGMA foreign_keys = ON")).has_value());
    }
    void cleanup()
    {
        m_check.reset();
        m_fx.reset();
    }

    void rowsCrossTheChunkBoundaries()
    {
        // 300 stale ids need two IN lists (256 + 44); 65 rows two inserts (64 + 1).
        QVERIFY(syncLibrary(refs(QStringLiteral("old"), 300)));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM cross_library_asset_ref")), 300);

        QList<LibraryAssetRefRow> fresh = refs(QStringLiteral("new"), 65);
        fresh.last().missingMetadataID = 42;
        QVERIFY(syncLibrary(fresh));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM cross_library_asset_ref WHERE library_path = ?"), {kLib}), 65);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM cross_library_asset_ref WHERE ref_stable_id LIKE 'old%'")), 0);
        QCOMPARE(count(QStringLiteral("SELECT missing_metadata_id FROM cross_library_asset_ref WHERE ref_stable_id = 'new64'")), 42);
        QCOMPARE(count(QStringLiteral("SELECT ref_count FROM cross_library_scan WHERE library_path = ?"), {kLib}), 65);
    }

    void failureMidSyncRollsBackEverything()
    {
        QVERIFY(syncFolder({asset(QStringLiteral("/m/old0.mov"))}));
        QVERIFY(syncLibrary(refs(QStringLiteral("old"), 65)));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM cross_asset_match_edge")), 1);

        // The 71st insert fails: inside the second chunk, after the stale
        // deletes, the scan upsert and the first chunk went through.
        QVERIFY(m_check->execute(QStringLiteral(
            "CREATE TRIGGER fail_nth BEFORE INSERT ON cross_library_asset_ref "
            "WHEN (SELECT COUNT(*) FROM cross_library_asset_ref) >= 70 "
            "BEGIN SELECT RAISE(ABORT, 'forced'); END")).has_value());
        {
            test::LogCapture log;
            QVERIFY(!syncLibrary(refs(QStringLiteral("new"), 100)));
            // The failed statement is told with SQLite's message, once; the
            // rollback after it is no failure of its own.
            const QStringList failed = log.linesContaining(QStringLiteral("[DatabaseActor.cross] "));
            QCOMPARE(failed.size(), 1);
            QVERIFY2(failed.first().contains(QStringLiteral("쿼리 실행 실패: forced, 쿼리: INSERT INTO cross_library_asset_ref")),
                     qPrintable(failed.first()));
        }

        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM cross_library_asset_ref WHERE ref_stable_id LIKE 'old%'")), 65);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM cross_library_asset_ref WHERE ref_stable_id LIKE 'new%'")), 0);
        QCOMPARE(count(QStringLiteral("SELECT ref_count FROM cross_library_scan")), 65);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM cross_asset_match_edge")), 1);
        QCOMPARE(count(QStringLiteral("SELECT matched_count FROM cross_folder_match_summary")), 1);

        // The connection is usable afterwards: no transaction was left open.
        QVERIFY(m_check->execute(QStringLiteral("DROP TRIGGER fail_nth")).has_value());
        QVERIFY(syncLibrary(refs(QStringLiteral("new"), 100)));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM cross_library_asset_ref")), 100);
    }

    void edgesAndCandidates()
    {
        QVERIFY(syncFolder({asset(QStringLiteral("/m/target.mov")), asset(QStringLiteral("/m/link.mov")),
                            asset(QStringLiteral("/m/keyed.mov"), 10, QStringLiteral("M:keyed.mov")),
                            asset(QStringLiteral("/m/zero.mov"), 0), asset(QStringLiteral("/m/twin.mov"), 77)}));
        LibraryAssetRefRow both = ref(QStringLiteral("both"), QStringLiteral("/m/link.mov"), QStringLiteral("/m/target.mov"));
        LibraryAssetRefRow keyed = ref(QStringLiteral("keyed"), QStringLiteral("/lib/keyed.mov"), QStringLiteral("/m/keyed.mov"));
        keyed.targetStableKey = QStringLiteral("M:keyed.mov");
        LibraryAssetRefRow zero = ref(QStringLiteral("zero"), QStringLiteral("/lib/zero.mov"), std::nullopt, 0);
        LibraryAssetRefRow twin = ref(QStringLiteral("twin"), QStringLiteral("/lib/twin.mov"), std::nullopt, 77);
        QVERIFY(syncLibrary({both, keyed, zero, twin}));

        QCOMPARE(edgeKind(QStringLiteral("both"), QStringLiteral("/m/target.mov")), QStringLiteral("symlinkTarget"));
        QCOMPARE(edgeKind(QStringLiteral("both"), QStringLiteral("/m/link.mov")), QStringLiteral("exactPath"));
        QCOMPARE(edgeKind(QStringLiteral("keyed"), QStringLiteral("/m/keyed.mov")), QStringLiteral("symlinkTarget"));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM cross_relink_candidate_edge WHERE ref_stable_id = 'zero'")), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM cross_relink_candidate_edge WHERE ref_stable_id = 'twin'")), 1);
        QCOMPARE(count(QStringLiteral("SELECT matched_count FROM cross_folder_match_summary WHERE folder_path = ? AND library_path = ?"),
                       {kFolder, kLib}),
                 3);

        // The folder side alone finds a new file that a link points at.
        QVERIFY(syncLibrary({ref(QStringLiteral("late"), QStringLiteral("/lib/late.mov"), QStringLiteral("/m/late.mov"))}));
        QVERIFY(syncFolder({asset(QStringLiteral("/m/late.mov"))}));
        QCOMPARE(edgeKind(QStringLiteral("late"), QStringLiteral("/m/late.mov")), QStringLiteral("symlinkTarget"));
        QCOMPARE(count(QStringLiteral("SELECT matched_count FROM cross_folder_match_summary")), 1);
    }

    // A candidate pairs a reference and a file of the same name and size;
    // when either changes, a sync of its side withdraws the pair.
    void candidateIsWithdrawnWhenItsPairChanges_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<qint64>("candidates");
        QTest::newRow("the library synced again unchanged") << "nothing" << qint64(1);
        QTest::newRow("the reference's size changes") << "reference size" << qint64(0);
        QTest::newRow("the reference's name changes") << "reference name" << qint64(0);
        QTest::newRow("the file's size changes") << "file size" << qint64(0);
    }
    void candidateIsWithdrawnWhenItsPairChanges()
    {
        QFETCH(QString, change);
        QFETCH(qint64, candidates);
        const QString twinEdges = QStringLiteral("SELECT COUNT(*) FROM cross_relink_candidate_edge WHERE ref_stable_id = 'twin'");
        QVERIFY(syncFolder({asset(QStringLiteral("/m/twin.mov"), 77)}));
        QVERIFY(syncLibrary({ref(QStringLiteral("twin"), QStringLiteral("/lib/twin.mov"), std::nullopt, 77)}));
        QCOMPARE(count(twinEdges), 1);

        if (change == "file size") {
            QVERIFY(syncFolder({asset(QStringLiteral("/m/twin.mov"), 78)}));
        } else {
            const QString path = change == "reference name" ? QStringLiteral("/lib/twin2.mov") : QStringLiteral("/lib/twin.mov");
            const qint64 size = change == "reference size" ? 78 : 77;
            QVERIFY(syncLibrary({ref(QStringLiteral("twin"), path, std::nullopt, size)}));
        }
        QCOMPARE(count(twinEdges), candidates);
    }

    void emptySyncEmptiesTheLibrary()
    {
        QVERIFY(syncFolder({asset(QStringLiteral("/m/a0.mov"))}));
        QVERIFY(syncLibrary({ref(QStringLiteral("a"), QStringLiteral("/m/a0.mov"))}));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM cross_folder_match_summary")), 1);
        QVERIFY(syncLibrary({}));
        QCOMPARE(count(QStringLiteral("SELECT ref_count FROM cross_library_scan")), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM cross_library_asset_ref")), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM cross_asset_match_edge")), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM cross_folder_match_summary")), 0);
    }

    void mediaSyncReplacesTheFolder()
    {
        QList<MediaAssetInput> inputs;
        for (int i = 0; i < 129; ++i)
            inputs.append(asset(QStringLiteral("/m/f%1.mov").arg(i)));
        QVERIFY(syncFolder(inputs));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM cross_media_asset")), 129);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM cross_media_asset WHERE mod_date IS NULL")), 129);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM cross_media_asset WHERE asset_row_id = ?"),
                       {mediaAssetRowID(kFolder, QStringLiteral("/m/f128.mov"))}),
                 1);

        QVERIFY(syncLibrary({ref(QStringLiteral("r"), QStringLiteral("/m/f0.mov"))}));
        QCOMPARE(count(QStringLiteral("SELECT matched_count FROM cross_folder_match_summary")), 1);
        inputs.removeFirst(); // f0 left the folder
        QVERIFY(syncFolder(inputs));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM cross_media_asset")), 128);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM cross_asset_match_edge")), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM cross_folder_match_summary")), 0);
        QCOMPARE(count(QStringLiteral("SELECT file_count FROM cross_media_scan")), 128);
    }

    void chunksGiveWayToPage3()
    {
        test::FixedGate gate;
        installManagementFirstPaintGateView(&gate);
        gate.until = m_fx->clock.monotonicMs() + 2000;
        auto task = m_fx->store->syncLibraryScan(kLib, QStringLiteral("Wedding"), m_fx->clock.now(), refs(QStringLiteral("r"), 65));
        m_fx->settle();
        // Each chunk waits at most half a second, in steps of at most 50 ms.
        for (int step = 0; step < 9; ++step) {
            m_fx->clock.advance(std::chrono::milliseconds(50));
            m_fx->settle();
        }
        QVERIFY(!task.isReady());
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM cross_library_asset_ref")), 0);
        for (int step = 0; step < 60 && !task.isReady(); ++step) {
            m_fx->clock.advance(std::chrono::milliseconds(50));
            m_fx->settle();
        }
        QVERIFY(task.isReady());
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM cross_library_asset_ref")), 65);

        // Closed gate: no wait at all.
        gate.until = 0;
        QVERIFY(syncLibrary(refs(QStringLiteral("s"), 65)));
    }
};

QTEST_GUILESS_MAIN(TestCrossScanSync)
#include "tst_crossscansync.moc"
