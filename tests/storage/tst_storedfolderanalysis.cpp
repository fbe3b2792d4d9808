#include "storage/StoredFolderAnalysis.h"

#include <QJsonDocument>
#include <QtTest>

using namespace rc;

namespace {

StoredFolderAnalysis fullRecord()
{
    StoredFolderAnalysis r;
    r.volumeName = QStringLiteral("Media");
    r.relativePath = QStringLiteral("Projects/A");
    r.folderPath = QStringLiteral("/Volumes/Media/Projects/A");
    r.folderModificationDate = QDateTime(QDate(2026, 1, 2), QTime(8, 30, 5), Qt::UTC);
    r.storedAt = QDateTime(QDate(2026, 1, 2), QTime(9, 0, 0, 750), Qt::UTC);
    r.analysisResult.totalFiles = 3;
    r.analysisResult.reusableFilePaths = {QStringLiteral("/Volumes/Media/Projects/A/r.mov")};
    r.analysisResult.reusableFiles = 1;
    r.librarySnapshotID = LibrarySnapshotID{QStringLiteral("abc")};
    return r;
}

} // namespace

class TestStoredFolderAnalysis : public QObject
{
    Q_OBJECT

private slots:
    void fullRecordRoundTripsWithWholeSeconds()
    {
        const QJsonObject json = fullRecord().toJson().toObject();
        QCOMPARE(json.keys().size(), 8);
        QCOMPARE(json.value("storedAt").toString(), QStringLiteral("2026-01-02T09:00:00Z"));
        const auto back = StoredFolderAnalysis::fromJson(json, QString());
        QVERIFY(back.has_value());
        QCOMPARE(back->version, 4);
        QCOMPARE(back->volumeName, std::optional<QString>("Media"));
        QCOMPARE(back->relativePath, std::optional<QString>("Projects/A"));
        QCOMPARE(back->folderPath, fullRecord().folderPath);
        QCOMPARE(back->folderModificationDate, fullRecord().folderModificationDate);
        QCOMPARE(back->storedAt, QDateTime(QDate(2026, 1, 2), QTime(9, 0), Qt::UTC));
        QCOMPARE(back->analysisResult.totalFiles, 3);
        QCOMPARE(back->analysisResult.reusableFilePaths, fullRecord().analysisResult.reusableFilePaths);
        QCOMPARE(back->librarySnapshotID->hash, QStringLiteral("abc"));
    }

    void absentOptionalsAreLeftOut()
    {
        StoredFolderAnalysis r = fullRecord();
        r.volumeName.reset();
        r.relativePath.reset();
        r.librarySnapshotID.reset();
        const QJsonObject json = r.toJson().toObject();
        QCOMPARE(json.keys().size(), 5);
        for (const QJsonValue &v : json)
            QVERIFY(!v.isNull());
    }

    void reading_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("readable");
        QTest::newRow("null snapshot reads as absent") << "snapshot:null" << true;
        QTest::newRow("missing snapshot reads as absent") << "snapshot:remove" << true;
        QTest::newRow("extra key is ignored") << "extra" << true;
        QTest::newRow("version 3 is read as it is") << "version:3" << true;
        QTest::newRow("missing storedAt fails") << "storedAt:remove" << false;
        QTest::newRow("mistyped folderPath fails") << "folderPath:number" << false;
        QTest::newRow("missing analysisResult fails") << "analysisResult:remove" << false;
    }
    void reading()
    {
        QFETCH(QString, change);
        QFETCH(bool, readable);
        QJsonObject json = fullRecord().toJson().toObject();
        const QString key = change.section(u':', 0, 0);
        const QString what = change.section(u':', 1);
        const QString member = key == "snapshot" ? QStringLiteral("librarySnapshotID") : key;
        if (what == "null")
            json.insert(member, QJsonValue::Null);
        else if (what == "remove")
            json.remove(member);
        else if (what == "number")
            json.insert(member, 7);
        else if (key == "version")
            json.insert(member, what.toInt());
        else
            json.insert("unknownKey", "x");
        const auto back = StoredFolderAnalysis::fromJson(json, QStringLiteral("Media:Projects/A"));
        QCOMPARE(back.has_value(), readable);
        if (!readable)
            return;
        if (key == "snapshot")
            QVERIFY(!back->librarySnapshotID);
        if (key == "version")
            QCOMPARE(back->version, 3);
    }
};

QTEST_GUILESS_MAIN(TestStoredFolderAnalysis)
#include "tst_storedfolderanalysis.moc"
