#include "library/FCPLibraryLinks.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTest>

#include <memory>

using namespace rc;
using namespace rc::FCPLibraryAnalyzer;

namespace {

FCPMediaFile original(const QString &path, qint64 size, MediaKind kind = MediaKind::video)
{
    FCPMediaFile file;
    file.id = QUuid::createUuid();
    file.url = path;
    file.name = path.section(u'/', -1);
    file.sizeBytes = size;
    file.size = QStringLiteral("%1 bytes").arg(size);
    file.mediaType = kind;
    file.modificationDate = QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
    file.creationDate = QDateTime(QDate(2024, 4, 1), QTime(10, 0), Qt::UTC);
    return file;
}

FCPMediaFile linkRecord(const QString &path, const QString &target, MediaKind kind = MediaKind::video)
{
    FCPMediaFile file = original(path, -1, kind);
    file.size = QStringLiteral("?");
    file.isSymlink = true;
    file.symlinkTarget = target;
    return file;
}

QStringList names(const QList<FCPMediaFile> &files)
{
    QStringList result;
    for (const FCPMediaFile &file : files)
        result.append(file.name);
    return result;
}

} // namespace

class FCPLibraryLinksTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void init()
    {
        m_env = std::make_unique<test::TestEnvironment>();
        m_media = m_env->root() + "/Lib.fcpbundle/Day 1/Original Media";
        QDir().mkpath(m_media);
        m_external = m_env->root() + "/External";
        QDir().mkpath(m_external);
    }
    void cleanup() { m_env.reset(); }

    void smallLinkTest_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("recordedSize");
        QTest::addColumn<bool>("isLink");
        QTest::addColumn<bool>("reclassified");
        QTest::newRow("link of 4096 bytes") << "a.mov" << qint64(4096) << true << true;
        QTest::newRow("link of 1 byte") << "b.wav" << qint64(1) << true << true;
        QTest::newRow("link of 4097 bytes is never tested") << "c.mov" << qint64(4097) << true << false;
        QTest::newRow("link of 0 bytes is never tested") << "d.mov" << qint64(0) << true << false;
        QTest::newRow("link of unknown size") << "e.mov" << qint64(-1) << true << false;
        QTest::newRow("upper-case listed extension") << "F.MOV" << qint64(100) << true << true;
        QTest::newRow("extension only this list has") << "g.braw" << qint64(100) << true << true;
        QTest::newRow("unlisted extension") << "h.txt" << qint64(100) << true << false;
        QTest::newRow("real small file") << "i.mov" << qint64(100) << false << false;
    }
    void smallLinkTest()
    {
        QFETCH(QString, name);
        QFETCH(qint64, recordedSize);
        QFETCH(bool, isLink);
        QFETCH(bool, reclassified);
        const QString path = m_media + u'/' + name;
        if (isLink)
            QVERIFY(QFile::link(m_external + "/target.mov", path));
        else
            test::TestEnvironment::writeFile(path, 100);
        QCOMPARE(passesSmallLinkTest(original(path, recordedSize)), reclassified);
    }

    void reclassificationMovesLinksAndKeepsTheRest()
    {
        const QString linkA = m_media + "/A.mov";
        const QString linkC = m_media + "/C.mov";
        QVERIFY(QFile::link("../../../External/A.mov", linkA)); // relative, kept as written
        QVERIFY(QFile::link(m_external + "/C.mov", linkC));
        const QString realB = test::TestEnvironment::writeFile(m_media + "/B.mov", 200);

        StoredLibraryData record;
        record.version = 7;
        record.info.name = "Lib";
        FCPMediaFile a = original(linkA, 120);
        a.isMissingReference = true;
        a.editMissing().missingReferenceMediaIdentifier = "media-1";
        a.editMissing().expectedDurationSeconds = 12.5;
        const FCPMediaFile b = original(realB, 200);
        const FCPMediaFile c = original(linkC, 48, MediaKind::audio);
        const FCPMediaFile existing = linkRecord(m_media + "/Old.mov", "/elsewhere/Old.mov");
        record.originalFiles = QList<FCPMediaFile>{a, b, c};
        record.symbolicLinkFiles = QList<FCPMediaFile>{existing};
        record.validSymlinkCount = 1;
        record.enrichmentVersion = 2;

        const ReclassifiedRecord result = reclassifySymlinks(record);
        QCOMPARE(result.record.version, 9);
        QCOMPARE(result.record.enrichmentVersion, 6);
        QCOMPARE(result.record.validSymlinkCount, 1); // not raised
        QCOMPARE(result.record.info.name, QString("Lib"));
        QCOMPARE(names(*result.record.originalFiles), QStringList{"B.mov"});
        QCOMPARE(names(*result.record.symbolicLinkFiles), (QStringList{"Old.mov", "A.mov", "C.mov"}));
        QCOMPARE(result.staleIdentities, (QList<FileIdentity>{{"A.mov", 120}, {"C.mov", 48}}));

        const FCPMediaFile rewritten = result.record.symbolicLinkFiles->at(1);
        QCOMPARE(rewritten.id, a.id);
        QCOMPARE(rewritten.url, a.url);
        QCOMPARE(rewritten.size, QString("?"));
        QCOMPARE(rewritten.sizeBytes, -1);
        QVERIFY(rewritten.isSymlink);
        QCOMPARE(rewritten.symlinkTarget, QString("../../../External/A.mov"));
        QVERIFY(!rewritten.modificationDate && !rewritten.creationDate);
        QVERIFY(!rewritten.isMissingReference);
        QVERIFY(!rewritten.missing().missingReferenceMediaIdentifier && !rewritten.missing().expectedDurationSeconds);
        QCOMPARE(result.record.symbolicLinkFiles->at(2).mediaType, MediaKind::audio);
    }

    void reclassificationOfAnAbsentListStillRewritesTheRecord()
    {
        StoredLibraryData record;
        record.version = 8;
        const ReclassifiedRecord result = reclassifySymlinks(record);
        QCOMPARE(result.record.version, 9);
        QCOMPARE(result.record.enrichmentVersion, 6);
        QVERIFY(result.staleIdentities.isEmpty());
        QVERIFY(result.record.originalFiles->isEmpty());
    }

    // A reclassified record shows "?" until its destination is read.
    void refreshFillsInTheDestinationsSizeAndDates()
    {
        test::TestEnvironment::writeFile(m_external + "/clip.mov", 2'500'000);
        const QString link = m_media + "/clip.mov";
        QVERIFY(QFile::link("../../../External/clip.mov", link));
        FCPMediaFile record = original(link, 90);
        QVERIFY(passesSmallLinkTest(record));
        record = rewrittenAsLink(record);
        QCOMPARE(record.size, QString("?"));

        const FCPMediaFile refreshed = refreshFileAttributes({record}).first();
        QCOMPARE(refreshed.sizeBytes, 2'500'000);
        QCOMPARE(refreshed.size, QString("2.5 MB"));
        QVERIFY(refreshed.modificationDate.has_value());
        QVERIFY(refreshed.isSymlink);
        QCOMPARE(refreshed.symlinkTarget, record.symlinkTarget);
    }

    void refreshLeavesOtherRecordsUnchanged_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("link of known size") << 0;
        QTest::newRow("destination missing") << 1;
        QTest::newRow("destination is a folder") << 2;
        QTest::newRow("link without a target") << 3;
        QTest::newRow("not a link") << 4;
    }
    void refreshLeavesOtherRecordsUnchanged()
    {
        QFETCH(int, kind);
        test::TestEnvironment::writeFile(m_external + "/x.mov", 10);
        FCPMediaFile record = linkRecord(m_media + "/x.mov", m_external + "/x.mov");
        switch (kind) {
        case 0:
            record.sizeBytes = 7;
            break;
        case 1:
            record.symlinkTarget = m_external + "/gone.mov";
            break;
        case 2:
            record.symlinkTarget = m_external;
            break;
        case 3:
            record.symlinkTarget.reset();
            break;
        case 4:
            record.isSymlink = false;
            break;
        }
        const FCPMediaFile refreshed = refreshedSymlinkAttributes(record);
        QCOMPARE(refreshed.sizeBytes, record.sizeBytes);
        QCOMPARE(refreshed.size, record.size);
        QCOMPARE(refreshed.modificationDate, record.modificationDate);
    }

    void presenceCount()
    {
        test::TestEnvironment::writeFile(m_external + "/v.mov", 10);
        test::TestEnvironment::writeFile(m_external + "/a.wav", 10);
        test::TestEnvironment::writeFile(m_external + "/noext", 10);
        test::TestEnvironment::writeFile(m_media + "/back.mov", 10);
        FCPMediaFile missingBack = original(m_media + "/back.mov", 10);
        missingBack.isMissingReference = true;
        FCPMediaFile missingGone = original(m_media + "/gone.mov", 10);
        missingGone.isMissingReference = true;

        struct Case {
            const char *what;
            FCPMediaFile file;
            bool counts;
        };
        const QList<Case> cases{
            {"missing reference whose file is back", missingBack, true},
            {"missing reference still missing", missingGone, false},
            {"link to a movie recorded as video", linkRecord(m_media + "/v.mov", m_external + "/v.mov"), true},
            {"relative link resolved against its folder", linkRecord(m_media + "/r.mov", "../../../External/v.mov"),
             true},
            {"link to audio recorded as video", linkRecord(m_media + "/a.mov", m_external + "/a.wav"), false},
            {"link to audio recorded as audio",
             linkRecord(m_media + "/a.wav", m_external + "/a.wav", MediaKind::audio), true},
            {"dangling link", linkRecord(m_media + "/d.mov", m_external + "/none.mov"), false},
            {"destination without extension", linkRecord(m_media + "/n.mov", m_external + "/noext"), false},
            {"plain original", original(m_media + "/back.mov", 10), false},
        };
        qint64 expected = 0;
        QList<FCPMediaFile> all;
        for (const Case &c : cases) {
            QVERIFY2(refreshFileExistence({c.file}) == (c.counts ? 1 : 0), c.what);
            expected += c.counts ? 1 : 0;
            all.append(c.file);
        }
        QCOMPARE(refreshFileExistence(all), expected);
    }

    void mergeWithNoPreviousListKeepsTheCurrentOrder()
    {
        const QList<FCPMediaFile> current{original(m_media + "/z.mov", 5), original(m_media + "/a.mov", 5)};
        QCOMPARE(names(reconcileFileIdentities(current, {})), (QStringList{"z.mov", "a.mov"}));
    }

    void mergeKeepsPreviousRecordsNoCurrentRecordStandsFor_data()
    {
        QTest::addColumn<FCPMediaFile>("previous");
        QTest::addColumn<bool>("kept");
        const QString media = QStringLiteral("/lib.fcpbundle/Day 1/Original Media");
        const QString other = QStringLiteral("/lib.fcpbundle/Day 2/Original Media");
        QTest::newRow("same path, other letter case") << original(media + "/CLIP.mov", 999) << false;
        QTest::newRow("same name and size in another folder") << original(other + "/Clip (fcp1).mov", 5000) << false;
        QTest::newRow("same event, kind and name, other size") << original(media + "/Sub/clip.mov", 1) << false;
        QTest::newRow("unknown size, other folder: only other keys") << original(other + "/clip.mov", -1) << true;
        QTest::newRow("offline link not listed any more")
            << linkRecord(media + "/offline.mov", "/Volumes/Gone/offline.mov") << true;
        QTest::newRow("same name as a missing reference's path")
            << original(media + "/missing.mov", 77) << false; // only the name key covers missing references
    }
    void mergeKeepsPreviousRecordsNoCurrentRecordStandsFor()
    {
        QFETCH(FCPMediaFile, previous);
        QFETCH(bool, kept);
        const QString media = QStringLiteral("/lib.fcpbundle/Day 1/Original Media");
        FCPMediaFile missing = original(media + "/missing.mov", 77);
        missing.isMissingReference = true;
        const QList<FCPMediaFile> current{original(media + "/clip.mov", 5000), missing};
        const QList<FCPMediaFile> merged = reconcileFileIdentities(current, {previous});
        QCOMPARE(merged.size(), kept ? 3 : 2);
    }

    void mergeSortsByNameAndDropsRepeatsAmongPreviousRecords()
    {
        const QString media = QStringLiteral("/lib.fcpbundle/Day 1/Original Media");
        const QList<FCPMediaFile> current{original(media + "/b.mov", 10)};
        const QList<FCPMediaFile> previous{linkRecord(media + "/C.mov", "/x/C.mov"),
                                           linkRecord(media + "/C.mov", "/y/C.mov"),
                                           linkRecord(media + "/a.mov", "/x/a.mov")};
        QCOMPARE(names(reconcileFileIdentities(current, previous)), (QStringList{"a.mov", "b.mov", "C.mov"}));
    }

private:
    std::unique_ptr<test::TestEnvironment> m_env;
    QString m_media;
    QString m_external;
};

QTEST_GUILESS_MAIN(FCPLibraryLinksTest)
#include "tst_fcplibrarylinks.moc"
