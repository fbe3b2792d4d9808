// The packed form the duplicate tracker holds its records in gives back
// exactly the record that was packed, field by field, for the records a
// volume can produce.

#include "model/CompactDuplicationRecord.h"

#include <QTest>

using namespace rc;

Q_DECLARE_METATYPE(rc::FileDuplicationInfo)

namespace {

const QDateTime kSeen(QDate(2026, 1, 1), QTime(9, 0, 0, 123), Qt::UTC);

FileLocation place(const QString &path, const QString &volume = QStringLiteral("Footage"))
{
    return FileLocation{volume, volume, path, true, kSeen, std::nullopt};
}

FileDuplicationInfo record(const QString &name, QList<FileLocation> locations, qint64 size = 1000)
{
    return FileDuplicationInfo{{name, size}, std::move(locations), kSeen, kSeen.addSecs(60)};
}

} // namespace

class TestCompactDuplicationRecord : public QObject
{
    Q_OBJECT

private slots:
    void packingGivesBackTheRecord_data()
    {
        QTest::addColumn<FileDuplicationInfo>("info");
        QTest::newRow("seen on a drive and its backup")
            << record("A001.mov", {place("/Volumes/Footage/Card 1/A001.mov"), place("/Volumes/Backup/Card 1/A001.mov", "Backup")});
        QTest::newRow("no location") << record("a.mov", {});
        QTest::newRow("a default record") << FileDuplicationInfo{};
        {
            FileLocation other = place("/Volumes/Footage/a (fcp1).mov");
            other.volumeUUID = QStringLiteral("6F1B2C3D-0000-4000-8000-00000000000A");
            other.isAvailable = false;
            other.contentFingerprint = QStringLiteral("0123456789abcdef");
            QTest::newRow("a path not ending in the name, a UUID of its own, a fingerprint")
                << record("a.mov", {other});
        }
        {
            FileLocation empty = place("/Volumes/Footage/a.mov");
            empty.contentFingerprint = QString();
            empty.lastSeen = QDateTime();
            QTest::newRow("an empty fingerprint, a null date") << record("a.mov", {empty});
        }
        QTest::newRow("a path that is the name alone") << record("a.mov", {place("/a.mov")});
        QTest::newRow("a path ending in the name without its folder slash")
            << record("a.mov", {place("/Volumes/Footage/xa.mov")});
        QTest::newRow("a name differing in case from the path's")
            << record("A.MOV", {place("/Volumes/Footage/a.mov")});
        QTest::newRow("an NFD name from a Mac volume")
            << record(QStringLiteral("Cafe\u0301.mov"), {place(QStringLiteral("/Volumes/Footage/Cafe\u0301.mov"))});
        QTest::newRow("Korean and emoji")
            << record(QStringLiteral("촬영 🎬.mov"), {place(QStringLiteral("/Volumes/외장/촬영 🎬.mov"), QStringLiteral("외장"))});
        QTest::newRow("a lone surrogate")
            << record(QString(QChar(0xD800)) + QStringLiteral(".mov"),
                      {place(QStringLiteral("/Volumes/Footage/") + QChar(0xDC00) + QStringLiteral(".mov"))});
        QTest::newRow("a negative and a large size") << record("a.mov", {place("/V/a.mov")}, -1);
        QTest::newRow("a size past 32 bits") << record("a.mov", {place("/V/a.mov")}, 5'000'000'000'000LL);
        {
            FileDuplicationInfo info = record("a.mov", {});
            for (int i = 0; i < 300; ++i)
                info.locations.append(place(QStringLiteral("/Volumes/V%1/a.mov").arg(i)));
            info.createdAt = QDateTime::fromMSecsSinceEpoch(-5000, Qt::UTC);
            QTest::newRow("three hundred locations, a date before 1970") << info;
        }
        {
            FileDuplicationInfo info = record("a.mov", {place("/V/a.mov"), place("/V/a.mov")});
            info.lastUpdated = QDateTime();
            QTest::newRow("the same path twice, kept in order") << info;
        }
    }
    void packingGivesBackTheRecord()
    {
        QFETCH(FileDuplicationInfo, info);
        const CompactDuplicationRecord packed(info);
        const FileDuplicationInfo back = packed.expanded();
        QCOMPARE(packed.locationCount(), info.locations.size());
        QCOMPARE(back.identity.name, info.identity.name);
        QCOMPARE(back.identity.sizeBytes, info.identity.sizeBytes);
        QCOMPARE(back.createdAt, info.createdAt);
        QCOMPARE(back.createdAt.isValid(), info.createdAt.isValid());
        QCOMPARE(back.lastUpdated, info.lastUpdated);
        QCOMPARE(back.locations.size(), info.locations.size());
        for (qsizetype i = 0; i < info.locations.size(); ++i) {
            const FileLocation &a = back.locations[i], &b = info.locations[i];
            QCOMPARE(a.volumeName, b.volumeName);
            QCOMPARE(a.volumeUUID, b.volumeUUID);
            QCOMPARE(a.absolutePath, b.absolutePath);
            QCOMPARE(a.isAvailable, b.isAvailable);
            QCOMPARE(a.lastSeen, b.lastSeen);
            QCOMPARE(a.lastSeen.isValid(), b.lastSeen.isValid());
            QCOMPARE(a.contentFingerprint, b.contentFingerprint);
        }
        // The keyed form is the unpacked record's.
        QCOMPARE(packed.toJson(), info.toJson());
    }

    // What the store keeps a million of: a record seen on a drive and its
    // backup fits in a small fraction of its keyed text.
    void aRecordSeenTwicePacksSmall()
    {
        const FileDuplicationInfo info =
            record("A012_C345_260101_0001234.mov", {place("/Volumes/Footage/Project 012/Card 34/A012_C345_260101_0001234.mov"),
                                                   place("/Volumes/Backup/Project 012/Card 34/A012_C345_260101_0001234.mov", "Backup")});
        const CompactDuplicationRecord packed(info);
        QVERIFY2(packed.packedSize() < 160, qPrintable(QString::number(packed.packedSize())));
    }
};

QTEST_GUILESS_MAIN(TestCompactDuplicationRecord)
#include "tst_compactduplicationrecord.moc"
