#include "CrossStoreTesting.h"
#include "support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <qcoro/qcorotask.h>

using namespace rc;

namespace {

enum class Damage { notADatabase, cutShort, pageOfTheTableReadFirst, pageOfAnIndexNoneReads };

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

Q_DECLARE_METATYPE(Damage)

class TestCrossDatabaseRepair : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::StoreFixture> m_fx;

    // The database files kept aside (their "-wal" and "-shm" go along).
    QStringList asideFiles() const
    {
        QStringList files =
            QDir(m_fx->env.storageFolder()).entryList({QStringLiteral("cross.sqlite.unreadable-*")}, QDir::Files);
        files.removeIf([](const QString &name) { return name.endsWith(u"-wal") || name.endsWith(u"-shm"); });
        return files;
    }
    qint64 count(const QString &sql) { return test::countRows(m_fx->store->db().connection(), sql); }

    // Many pages of rows, so that one damaged page leaves the others whole.
    void fillMeta()
    {
        QVERIFY(m_fx->store->db()
                    .execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                                            "INSERT INTO cross_meta SELECT 'k' || i, hex(randomblob(60)) FROM n"))
                    .has_value());
        QVERIFY(m_fx->store->db().execute(QStringLiteral("INSERT INTO cross_meta VALUES ('probe', 'x')")).has_value());
    }
    // The page where a table's or an index's b-tree starts: offset and size.
    std::pair<qint64, qint64> rootPage(const QString &name)
    {
        const qint64 page = count(QStringLiteral("PRAGMA page_size"));
        const qint64 root = count(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = '%1'").arg(name));
        return {(root - 1) * page, page};
    }
    static void overwrite(const QString &path, qint64 offset, qint64 size)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(offset));
        QCOMPARE(file.write(QByteArray(size, '\xA5')), size);
    }
    // Everything on disk, nothing in the write-ahead log.
    void checkpoint()
    {
        (void)m_fx->store->db().connection().query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }

private slots:
    void init() { m_fx = std::make_unique<test::StoreFixture>(); }
    void cleanup() { m_fx.reset(); }

    void aDamagedFileIsMovedAsideAndRebuiltAtOpen_data()
    {
        QTest::addColumn<Damage>("damage");
        QTest::newRow("not a database at all") << Damage::notADatabase;
        QTest::newRow("cut short") << Damage::cutShort;
        QTest::newRow("a page of the table read first scrambled") << Damage::pageOfTheTableReadFirst;
        // Only the check finds this one.
        QTest::newRow("a page of an index none reads scrambled") << Damage::pageOfAnIndexNoneReads;
    }
    void aDamagedFileIsMovedAsideAndRebuiltAtOpen()
    {
        QFETCH(Damage, damage);
        fillMeta();
        const auto [tableRoot, pageSize] = rootPage(QStringLiteral("cross_meta"));
        const qint64 indexRoot = rootPage(QStringLiteral("idx_cma_root")).first;
        checkpoint();
        m_fx->restart(); // closes the file
        const QString path = m_fx->path();
        switch (damage) {
        case Damage::notADatabase:
            QVERIFY(QFile::remove(path));
            overwrite(path, 0, 8192);
            break;
        case Damage::cutShort:
            QVERIFY(QFile::resize(path, QFileInfo(path).size() / 2));
            break;
        case Damage::pageOfTheTableReadFirst:
            overwrite(path, tableRoot, pageSize);
            break;
        case Damage::pageOfAnIndexNoneReads:
            overwrite(path, indexRoot, pageSize);
            break;
        }
        const QByteArray damaged = readAll(path);

        test::LogCapture log;
        // The first statement opens the file, whose check runs meanwhile;
        // what it finds, the next statement acts on.
        (void)QCoro::waitFor(m_fx->store->metaValue(QStringLiteral("probe")));
        m_fx->store->db().waitForIntegrityCheck();
        const auto value = QCoro::waitFor(m_fx->store->metaValue(QStringLiteral("probe")));
        QVERIFY(value.has_value());
        QVERIFY(!value->has_value()); // a new, empty database answered

        const QStringList aside = asideFiles();
        QCOMPARE(aside.size(), 1);
        QCOMPARE(readAll(m_fx->env.storageFolder() + u'/' + aside.first()), damaged);
        QVERIFY(!log.linesContaining(QStringLiteral("cross.sqlite가 손상됨")).isEmpty());
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name LIKE 'cross_%'")), 8);
        QCOMPARE(count(QStringLiteral("PRAGMA user_version")), 1);
        // Everything the index mirrored is synced again.
        QVERIFY(m_fx->queue->takeFullSyncRequest());
        QVERIFY(QCoro::waitFor(m_fx->store->setMetaValue(QStringLiteral("probe"), QStringLiteral("y"))).has_value());

        // The next process finds a sound file and leaves it.
        m_fx->restart();
        (void)QCoro::waitFor(m_fx->store->metaValue(QStringLiteral("probe")));
        m_fx->store->db().waitForIntegrityCheck();
        const auto again = QCoro::waitFor(m_fx->store->metaValue(QStringLiteral("probe")));
        QVERIFY(again && again->has_value());
        QCOMPARE(asideFiles().size(), 1);
        QVERIFY(!m_fx->queue->takeFullSyncRequest());
    }

    void damageMetLaterRebuildsBeforeTheNextStatement()
    {
        fillMeta();
        m_fx->store->db().waitForIntegrityCheck(); // of the sound file
        const auto [root, pageSize] = rootPage(QStringLiteral("cross_meta"));
        checkpoint();
        // What the connection holds in memory would hide the damage.
        (void)m_fx->store->db().connection().query(QStringLiteral("PRAGMA shrink_memory"));
        overwrite(m_fx->path(), root, pageSize);

        test::LogCapture log;
        const auto value = QCoro::waitFor(m_fx->store->metaValue(QStringLiteral("probe")));
        // The statement that met the damage is logged with SQLite's words.
        QVERIFY(!value.has_value() || !value->has_value());
        QVERIFY2(!log.linesContaining(QStringLiteral("database disk image is malformed")).isEmpty(),
                 qPrintable(log.lines().join(u'\n')));
        QVERIFY(asideFiles().isEmpty());

        // The next statement runs on a new database.
        QVERIFY(QCoro::waitFor(m_fx->store->setMetaValue(QStringLiteral("probe"), QStringLiteral("y"))).has_value());
        QCOMPARE(asideFiles().size(), 1);
        QVERIFY(m_fx->queue->takeFullSyncRequest());
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM cross_meta")), 1);
    }
};

QTEST_GUILESS_MAIN(TestCrossDatabaseRepair)
#include "tst_crossdatabaserepair.moc"
