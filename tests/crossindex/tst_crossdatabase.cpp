#include "crossindex/DatabaseActor.h"
#include "crossindex/SqliteTransaction.h"

#include "CrossStoreTesting.h"
#include "support/TestEnvironment.h"

#include <QtTest>

using namespace rc;

class TestCrossDatabase : public QObject
{
    Q_OBJECT

private:
    QString dbPath() const { return m_env->storageFolder() + QStringLiteral("/cross.sqlite"); }
    std::unique_ptr<test::TestEnvironment> m_env;

private slots:
    void init() { m_env = std::make_unique<test::TestEnvironment>(); }
    void cleanup() { m_env.reset(); }

    void firstStatementCreatesFileAndSchema()
    {
        DatabaseActor actor(dbPath());
        QVERIFY(!QFile::exists(dbPath()));
        const auto rows = actor.query(QStringLiteral("SELECT COUNT(*) AS n FROM cross_meta"));
        QVERIFY(rows.has_value());
        QVERIFY(QFile::exists(dbPath()));

        SqliteDatabase check;
        QVERIFY(check.open(dbPath()).has_value());
        QCOMPARE(test::countRows(check, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name LIKE 'cross_%'")), 8);
        QCOMPARE(test::countRows(check, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_%'")), 15);
        QCOMPARE(test::countRows(check, QStringLiteral("PRAGMA user_version")), 1);
        const auto mode = check.query(QStringLiteral("PRAGMA journal_mode"));
        QVERIFY(mode && !mode->isEmpty());
        QCOMPARE(sqliteText(mode->first().constBegin().value()).value_or(QString()), QStringLiteral("wal"));
        QCOMPARE(test::countRows(actor.connection(), QStringLiteral("PRAGMA foreign_keys")), 1);
    }

    void reopeningKeepsRowsAndRaisesVersionZero()
    {
        {
            DatabaseActor actor(dbPath());
            QVERIFY(actor.execute(QStringLiteral("INSERT INTO cross_meta (key, value) VALUES (?, ?)"),
                                  {QStringLiteral("k"), QStringLiteral("v")}));
            QVERIFY(actor.execute(QStringLiteral("PRAGMA user_version = 0")));
        }
        DatabaseActor reopened(dbPath());
        const auto rows = reopened.query(QStringLiteral("SELECT value FROM cross_meta WHERE key = ?"), {QStringLiteral("k")});
        QVERIFY(rows && rows->size() == 1);
        QCOMPARE(sqliteText(rows->first().value(QStringLiteral("value"))).value_or(QString()), QStringLiteral("v"));
        QCOMPARE(test::countRows(reopened.connection(), QStringLiteral("PRAGMA user_version")), 1);
    }

    void executeRulesAndQueryValues()
    {
        DatabaseActor actor(dbPath());
        const auto rowReturning = actor.execute(QStringLiteral("PRAGMA user_version"));
        QVERIFY(!rowReturning);
        QCOMPARE(rowReturning.error().kind, DatabaseError::Kind::executionFailed);

        const auto unprepared = actor.query(QStringLiteral("SELECT * FROM no_such_table"));
        QVERIFY(!unprepared);
        QCOMPARE(unprepared.error().kind, DatabaseError::Kind::prepareFailed);
        QVERIFY(unprepared.error().description().startsWith(QStringLiteral("쿼리 준비 실패: ")));

        QVERIFY(actor.execute(QStringLiteral("INSERT INTO cross_meta (key, value) VALUES (?, ?)"),
                              {QStringLiteral("null"), std::monostate{}}));
        const auto rows = actor.query(QStringLiteral("SELECT value, 7 AS value FROM cross_meta WHERE key = 'null'"));
        QVERIFY(rows && rows->size() == 1);
        QCOMPARE(rows->first().size(), 1); // the later column of the same name wins
        QVERIFY(std::holds_alternative<qint64>(rows->first().value(QStringLiteral("value"))));
        const auto nulls = actor.query(QStringLiteral("SELECT value FROM cross_meta WHERE key = 'null'"));
        QVERIFY(std::holds_alternative<std::monostate>(nulls->first().value(QStringLiteral("value"))));

        // A role outside the three allowed is refused by the CHECK.
        QVERIFY(actor.execute(QStringLiteral("INSERT INTO cross_library_scan (library_path, library_name, library_mtime, scanned_at) VALUES ('L', 'n', 0, 0)")));
        const auto badRole = actor.execute(QStringLiteral("INSERT INTO cross_library_asset_ref (ref_stable_id, library_path, role, file_name, updated_at) VALUES ('r', 'L', 'other', 'f', 0)"));
        QVERIFY(!badRole);
        QCOMPARE(badRole.error().kind, DatabaseError::Kind::executionFailed);
    }

    void deletingAScanRowCascades()
    {
        DatabaseActor actor(dbPath());
        const QStringList setup = {
            QStringLiteral("INSERT INTO cross_library_scan (library_path, library_name, library_mtime, scanned_at) VALUES ('L', 'n', 0, 0)"),
            QStringLiteral("INSERT INTO cross_library_scan (library_path, library_name, library_mtime, scanned_at) VALUES ('K', 'n', 0, 0)"),
            QStringLiteral("INSERT INTO cross_media_scan (folder_path, folder_name, folder_mtime, scanned_at) VALUES ('F', 'f', 0, 0)"),
            QStringLiteral("INSERT INTO cross_library_asset_ref (ref_stable_id, library_path, role, file_name, updated_at) VALUES ('r', 'L', 'original', 'a', 0)"),
            QStringLiteral("INSERT INTO cross_library_asset_ref (ref_stable_id, library_path, role, file_name, updated_at) VALUES ('k', 'K', 'original', 'a', 0)"),
            QStringLiteral("INSERT INTO cross_media_asset (asset_row_id, root_folder_path, abs_path, relative_path_from_root, file_name, updated_at) VALUES ('a', 'F', '/a', 'a', 'a', 0)"),
            QStringLiteral("INSERT INTO cross_asset_match_edge VALUES ('r', 'a', 'exactPath', 0)"),
            QStringLiteral("INSERT INTO cross_asset_match_edge VALUES ('k', 'a', 'exactPath', 0)"),
            QStringLiteral("INSERT INTO cross_relink_candidate_edge (ref_stable_id, asset_row_id, candidate_kind, detected_at) VALUES ('r', 'a', 'nameSize', 0)"),
            QStringLiteral("INSERT INTO cross_folder_match_summary VALUES ('F', 'L', 1, 0)"),
            QStringLiteral("INSERT INTO cross_folder_match_summary VALUES ('F', 'K', 1, 0)"),
        };
        for (const QString &sql : setup)
            QVERIFY2(actor.execute(sql).has_value(), qPrintable(sql));

        QVERIFY(actor.execute(QStringLiteral("DELETE FROM cross_library_scan WHERE library_path = 'L'")));
        SqliteDatabase &db = actor.connection();
        QCOMPARE(test::countRows(db, QStringLiteral("SELECT COUNT(*) FROM cross_library_asset_ref")), 1);
        QCOMPARE(test::countRows(db, QStringLiteral("SELECT COUNT(*) FROM cross_asset_match_edge")), 1);
        QCOMPARE(test::countRows(db, QStringLiteral("SELECT COUNT(*) FROM cross_relink_candidate_edge")), 0);
        QCOMPARE(test::countRows(db, QStringLiteral("SELECT COUNT(*) FROM cross_folder_match_summary")), 1);

        QVERIFY(actor.execute(QStringLiteral("DELETE FROM cross_media_scan")));
        QCOMPARE(test::countRows(db, QStringLiteral("SELECT COUNT(*) FROM cross_media_asset")), 0);
        QCOMPARE(test::countRows(db, QStringLiteral("SELECT COUNT(*) FROM cross_asset_match_edge")), 0);
        QCOMPARE(test::countRows(db, QStringLiteral("SELECT COUNT(*) FROM cross_folder_match_summary")), 0);
    }

    void transactionRollsBackUnlessCommitted()
    {
        DatabaseActor actor(dbPath());
        SqliteDatabase &db = actor.connection();
        {
            SqliteTransaction transaction(db);
            QVERIFY(transaction.began().has_value());
            QVERIFY(db.execute(QStringLiteral("INSERT INTO cross_meta VALUES ('a', '1')")));
        }
        QCOMPARE(test::countRows(db, QStringLiteral("SELECT COUNT(*) FROM cross_meta")), 0);
        {
            SqliteTransaction transaction(db);
            QVERIFY(db.execute(QStringLiteral("INSERT INTO cross_meta VALUES ('a', '1')")));
            QVERIFY(transaction.commit().has_value());
        }
        QCOMPARE(test::countRows(db, QStringLiteral("SELECT COUNT(*) FROM cross_meta")), 1);
    }

    void failedOpenIsRetriedLater()
    {
        // A folder squatting on the file's name makes the open fail.
        QVERIFY(QDir().mkpath(dbPath()));
        DatabaseActor actor(dbPath());
        QVERIFY(actor.execute(QStringLiteral("INSERT INTO cross_meta VALUES ('a', '1')")).has_value()); // dropped
        QVERIFY(!actor.isSetUp());
        QVERIFY(QDir(dbPath()).removeRecursively());
        const auto rows = actor.query(QStringLiteral("SELECT COUNT(*) AS n FROM cross_meta"));
        QVERIFY(rows && rows->size() == 1);
        QVERIFY(actor.isSetUp());
    }
};

QTEST_GUILESS_MAIN(TestCrossDatabase)
#include "tst_crossdatabase.moc"
