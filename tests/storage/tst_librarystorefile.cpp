#include "LibraryRecordFixture.h"

#include "storage/LibraryStoreFile.h"

#include <QJsonDocument>
#include <QtTest>

using namespace rc;

namespace {

const QDateTime kStamp(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);

QByteArray recordText(const QString &path, int files = 1)
{
    return QJsonDocument(test::makeLibraryRecord(path, kStamp, files).toJson().toObject())
        .toJson(QJsonDocument::Compact);
}

} // namespace

class TestLibraryStoreFile : public QObject
{
    Q_OBJECT

private slots:
    void framing_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<int>("skipped");

        const QByteArray a = recordText("/V/A.fcpbundle");
        const QByteArray b = recordText("/V/B {odd} \"name\".fcpbundle");
        QTest::newRow("empty object") << QByteArray(" { } \n") << true << QStringList() << 0;
        QTest::newRow("two records, spaced")
            << QByteArray("{\n  \"/V/A.fcpbundle\" : " + a + " ,\n \"/V/B.fcpbundle\":" + b + "\n}\n") << true
            << QStringList{"/V/A.fcpbundle", "/V/B.fcpbundle"} << 0;
        QTest::newRow("escaped key") << QByteArray("{\"/V/\\u00c4 \\\"q\\\".fcpbundle\":" + a + "}") << true
                                     << QStringList{QString::fromUtf8("/V/Ä \"q\".fcpbundle")} << 0;
        QTest::newRow("a scalar record is skipped")
            << QByteArray("{\"/V/X\":5,\"/V/A.fcpbundle\":" + a + "}") << true << QStringList{"/V/A.fcpbundle"} << 1;
        QTest::newRow("a record with broken JSON inside is skipped")
            << QByteArray("{\"/V/X\":{\"version\":9,,\"a\":[1]},\"/V/A.fcpbundle\":" + a + "}") << true
            << QStringList{"/V/A.fcpbundle"} << 1;
        QTest::newRow("truncated inside a record") << QByteArray("{\"/V/A.fcpbundle\":" + a.left(a.size() - 3)) << false
                                                   << QStringList() << 0;
        QTest::newRow("truncated after a record") << QByteArray("{\"/V/A.fcpbundle\":" + a + ",") << false
                                                  << QStringList() << 0;
        QTest::newRow("not an object") << QByteArray("[1,2]") << false << QStringList() << 0;
        QTest::newRow("empty file") << QByteArray() << false << QStringList() << 0;
        QTest::newRow("garbage after the object") << QByteArray("{}x") << false << QStringList() << 0;
        QTest::newRow("missing colon") << QByteArray("{\"/V/A\" " + a + "}") << false << QStringList() << 0;
    }
    void framing()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, readable);
        QFETCH(QStringList, keys);
        QFETCH(int, skipped);
        const auto content = decodeLibraryFile(file);
        QCOMPARE(bool(content), readable);
        if (!content)
            return;
        QStringList found = content->records.keys();
        found.sort();
        QCOMPARE(found, keys);
        QCOMPARE(content->skipped.size(), skipped);
    }

    void whatIsWrittenReadsBack()
    {
        LibraryRecords records;
        for (const QString &path : {QString("/V/A.fcpbundle"), QString::fromUtf8("/V/Ä \"b\"\\.fcpbundle")})
            records.insert(path, test::makeLibraryRecord(path, kStamp, 2));
        const auto bytes = encodeLibraryFile(records);
        QVERIFY(bytes);
        QVERIFY(QJsonDocument::fromJson(*bytes).isObject()); // plain JSON for any other reader
        const auto back = decodeLibraryFile(*bytes);
        QVERIFY(back);
        QCOMPARE(back->records.size(), 2);
        for (auto it = records.cbegin(); it != records.cend(); ++it)
            QCOMPARE(back->records.value(it.key()).toJson(), it->toJson());
    }

    void aRecordLargerThanOneReadChunk()
    {
        LibraryRecords records{{"/V/Big.fcpbundle", test::makeLibraryRecord("/V/Big.fcpbundle", kStamp, 12000)},
                               {"/V/Small.fcpbundle", test::makeLibraryRecord("/V/Small.fcpbundle", kStamp)}};
        const auto bytes = encodeLibraryFile(records);
        QVERIFY(bytes->size() > 4 * 1024 * 1024);
        const auto back = decodeLibraryFile(*bytes);
        QVERIFY(back);
        QCOMPARE(back->records.value("/V/Big.fcpbundle").symbolicLinkFiles->size(), 12000);
        QVERIFY(back->records.contains("/V/Small.fcpbundle"));
    }
};

QTEST_GUILESS_MAIN(TestLibraryStoreFile)
#include "tst_librarystorefile.moc"
