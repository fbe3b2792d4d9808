#include "core/StoreFile.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace rc;

class TestStoreFile : public QObject
{
    Q_OBJECT

private slots:
    // Small files and large ones (read into memory made at their size) read
    // byte for byte, on both sides of where the large form starts and across
    // several large pages that do not end on one.
    void readsTheFileWhole_data()
    {
        QTest::addColumn<qsizetype>("size");
        constexpr qsizetype kMiB = 1024 * 1024;
        QTest::newRow("empty") << qsizetype(0);
        QTest::newRow("small") << qsizetype(1000);
        QTest::newRow("just below the large form") << 4 * kMiB - 1;
        QTest::newRow("at the large form") << 4 * kMiB;
        QTest::newRow("just above it") << 4 * kMiB + 1;
        QTest::newRow("several large pages and a piece") << 9 * kMiB + 12345;
    }
    void readsTheFileWhole()
    {
        QFETCH(qsizetype, size);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QByteArray bytes(size, Qt::Uninitialized);
        QRandomGenerator random{quint32(size)};
        for (char &c : bytes)
            c = char(random.bounded(256));
        const QString path = dir.filePath("store.json");
        QVERIFY(writeFileAtomically(path, bytes));
        const auto content = readStoreFile(path);
        QVERIFY(content);
        QVERIFY(content->exists);
        QCOMPARE(content->bytes.size(), size);
        QVERIFY(content->bytes == bytes);
    }

    void aMissingFileIsNoError()
    {
        QTemporaryDir dir;
        const auto content = readStoreFile(dir.filePath("none.json"));
        QVERIFY(content);
        QVERIFY(!content->exists);
        QVERIFY(content->bytes.isEmpty());
    }

    void aFileThatCannotBeReadIsAnError()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("store.json");
        QVERIFY(QDir().mkpath(path));
        QVERIFY(!readStoreFile(path));
    }
};

QTEST_GUILESS_MAIN(TestStoreFile)
#include "tst_storefile.moc"
