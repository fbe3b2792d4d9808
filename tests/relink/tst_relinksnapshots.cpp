#include "relink/AutoRelinkSnapshotStorageManager.h"

#include "core/BookmarkResolution.h"
#include "relink/CandidateMatchingMode.h"
#include "platform/AtomicFile.h"
#include "storage/TerminationFlush.h"
#include "support/AsyncWaits.h"
#include "support/FakeClock.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotask.h>

using namespace rc;
using rc::test::await;
using namespace std::chrono_literals;

namespace {

FCPMediaFile linkFile(const QString &name, const std::optional<QString> &target, qint64 size)
{
    FCPMediaFile file;
    file.id = QUuid::createUuid();
    file.name = name;
    file.url = QStringLiteral("/Lib.fcpbundle/E/Original Media/") + name;
    file.isSymlink = true;
    file.symlinkTarget = target;
    file.sizeBytes = size;
    return file;
}

AutoRelinkPreprocessSnapshot snapshotNamed(const QString &target)
{
    return makePreprocessSnapshot({linkFile("a.mov", target, 1000)}, {});
}

// The write may end, and its signal arrive, while the clock is still being
// advanced: a signal already caught counts.
bool persistedOnce(QSignalSpy &persisted)
{
    return !persisted.isEmpty() || persisted.wait(5000);
}

} // namespace

class RelinkSnapshotsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::TestEnvironment> m_env;
    QString m_volumes;

private slots:
    void initTestCase()
    {
        m_env = std::make_unique<test::TestEnvironment>();
        m_volumes = m_env->volumesFolder();
    }

    void init() { QDir(AutoRelinkSnapshotStorageManager::folderPath()).removeRecursively(); }

    // ---- records ----

    void placeholdersFollowTheFiles()
    {
        const QString internal = volumeNameFromPathForTest("/Users/me/a.mov");
        const FCPMediaFile onMedia = linkFile("a.mov", m_volumes + "/Media/Shoot/a.mov", -1);
        const FCPMediaFile noTarget = linkFile("b.mov", std::nullopt, 2048);
        const FCPMediaFile emptyVolume = linkFile("c.mov", m_volumes + "//x/c.mov", 0);
        const FCPMediaFile home = linkFile("d.mov", "/Users/me/d.mov", 0);
        const AutoRelinkPreprocessSnapshot snapshot =
            makePreprocessSnapshot({onMedia, noTarget, emptyVolume, home}, {{home.id, 777}, {onMedia.id, 0}});

        QCOMPARE(snapshot.snapshotVersion, 1);
        QCOMPARE(snapshot.placeholders.size(), 4);
        const PlaceholderData &media = snapshot.placeholders[0];
        QCOMPARE(media.fileID, onMedia.id.toString(QUuid::WithoutBraces).toUpper());
        QCOMPARE(media.currentVolumeName, QString("Media"));
        QCOMPARE(media.resolvedSizeBytes, 0);   // unknown size, a mapped 0 does not count
        QCOMPARE(media.cachedSizeString, QString());
        QCOMPARE(media.cachedRelativePath, QString("Shoot/")); // below the volume, as the full rows say
        QCOMPARE(snapshot.placeholders[3].cachedRelativePath, QString("Users/me/"));
        QCOMPARE(snapshot.placeholders[1].currentTargetPath, QString());
        QCOMPARE(snapshot.placeholders[1].currentVolumeName, QString());
        QCOMPARE(snapshot.placeholders[1].cachedRelativePath, QString());
        QCOMPARE(snapshot.placeholders[1].resolvedSizeBytes, 2048);
        QCOMPARE(snapshot.placeholders[2].currentVolumeName, internal); // "/Volumes//" names no volume
        QCOMPARE(snapshot.placeholders[3].currentVolumeName, internal);
        QCOMPARE(snapshot.placeholders[3].resolvedSizeBytes, 777); // the mapped size wins
        QCOMPARE(snapshot.resolvedSizesByFileID.size(), 2);
        QVERIFY(!snapshot.resolvedSizesByFileID.contains(media.fileID));
    }

    void snapshotsRoundTrip_data()
    {
        QTest::addColumn<bool>("empty");
        QTest::newRow("no link files") << true;
        QTest::newRow("two link files") << false;
    }
    void snapshotsRoundTrip()
    {
        QFETCH(bool, empty);
        QList<FCPMediaFile> files;
        if (!empty)
            files = {linkFile("a.mov", m_volumes + "/Media/a.mov", 5), linkFile("b.mov", std::nullopt, -1)};
        const AutoRelinkPreprocessSnapshot snapshot =
            makePreprocessSnapshot(files, {}, QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5), Qt::UTC));
        const QJsonObject object = snapshot.toJson().toObject();
        QVERIFY(object.value("placeholders").isArray());
        QVERIFY(object.value("resolvedSizesByFileID").isObject());
        const auto decoded = AutoRelinkPreprocessSnapshot::fromJson(object, QString());
        QVERIFY(decoded.has_value());
        QCOMPARE(*decoded, snapshot);
    }

    void decodingIsAllOrNothing_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<bool>("decodes");
        QTest::newRow("version 7 is read") << "version7" << true;
        QTest::newRow("an unknown member is ignored") << "extra" << true;
        QTest::newRow("a placeholder without cachedSizeString") << "dropSizeString" << false;
        QTest::newRow("a text size") << "textSize" << false;
        QTest::newRow("an unreadable date") << "badDate" << false;
    }
    void decodingIsAllOrNothing()
    {
        QFETCH(QString, edit);
        QFETCH(bool, decodes);
        QJsonObject object = makePreprocessSnapshot({linkFile("a.mov", "/x/a.mov", 5), linkFile("b.mov", "/x/b.mov", 6)}, {})
                                 .toJson()
                                 .toObject();
        QJsonArray placeholders = object.value("placeholders").toArray();
        QJsonObject second = placeholders[1].toObject();
        if (edit == "version7")
            object["snapshotVersion"] = 7;
        else if (edit == "extra")
            object["somethingElse"] = true;
        else if (edit == "dropSizeString")
            second.remove("cachedSizeString");
        else if (edit == "textSize")
            second["resolvedSizeBytes"] = "6";
        else if (edit == "badDate")
            object["createdAt"] = "yesterday";
        placeholders[1] = second;
        object["placeholders"] = placeholders;
        QCOMPARE(AutoRelinkPreprocessSnapshot::fromJson(object, QString()).has_value(), decodes);
    }

    void matchingModeRawValues()
    {
        QCOMPARE(candidateMatchingModeFromRawText("sizeTypeOnly"), std::optional(CandidateMatchingMode::sizeTypeOnly));
        QCOMPARE(candidateMatchingModeFromRawText("ExactName"), std::nullopt);
        QCOMPARE(candidateMatchingModeFromRawText("exactname"), std::nullopt);
        QVERIFY(!badgeText(CandidateMatchingMode::exactName).has_value());
        QVERIFY(badgeText(CandidateMatchingMode::targetNameMatch).has_value());
    }

    // ---- store ----

    void keysAreShortDigestsOfThePath()
    {
        QCOMPARE(AutoRelinkSnapshotStorageManager::snapshotKey(QString()), QString("e3b0c44298fc1c14"));
        const QString lower = AutoRelinkSnapshotStorageManager::snapshotKey("/Volumes/Media/lib.fcpbundle");
        const QString upper = AutoRelinkSnapshotStorageManager::snapshotKey("/Volumes/Media/Lib.fcpbundle");
        QCOMPARE(lower.size(), 16);
        QVERIFY(lower != upper);
        QCOMPARE(lower, sha256Hex("/Volumes/Media/lib.fcpbundle").left(16));
    }

    void aBurstOfSavesWritesTheLastOnceAfterASecond()
    {
        test::FakeClock clock;
        AutoRelinkSnapshotStorageManager store(clock);
        QSignalSpy persisted(&store, &AutoRelinkSnapshotStorageManager::persisted);
        const QString library = "/Lib.fcpbundle";
        store.saveSnapshot(library, snapshotNamed("/first.mov"));
        clock.advance(600ms);
        store.saveSnapshot(library, snapshotNamed("/second.mov"));
        clock.advance(999ms);
        test::drainEvents();
        QCOMPARE(persisted.size(), 0);
        QVERIFY(!QFile::exists(AutoRelinkSnapshotStorageManager::filePath(library)));
        // Read straight after the save: from memory.
        const auto cached = await(store.loadSnapshot(library));
        QCOMPARE(cached->placeholders.first().currentTargetPath, QString("/second.mov"));

        clock.advance(1ms);
        QVERIFY(persistedOnce(persisted));
        QCOMPARE(persisted.size(), 1);
        QCOMPARE(persisted.first().first().toBool(), true);
        QFile file(AutoRelinkSnapshotStorageManager::filePath(library));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const auto onDisk = AutoRelinkPreprocessSnapshot::fromJson(QJsonDocument::fromJson(file.readAll()).object(), {});
        QCOMPARE(onDisk->placeholders.first().currentTargetPath, QString("/second.mov"));
    }

    void quittingWithinTheSecondStillWrites()
    {
        test::FakeClock clock;
        AutoRelinkSnapshotStorageManager store(clock);
        store.saveSnapshot("/Quit.fcpbundle", snapshotNamed("/q.mov"));
        TerminationFlush::shared().flushAll();
        QVERIFY(QFile::exists(AutoRelinkSnapshotStorageManager::filePath("/Quit.fcpbundle")));
        QVERIFY(!store.hasPendingSaves());
    }

    void aRemovalWithinTheSecondLeavesNoFile()
    {
        test::FakeClock clock;
        AutoRelinkSnapshotStorageManager store(clock);
        store.saveSnapshot("/Gone.fcpbundle", snapshotNamed("/g.mov"));
        store.saveSnapshot("/Kept.fcpbundle", snapshotNamed("/k.mov"));
        store.removeSnapshot("/Gone.fcpbundle");
        QSignalSpy persisted(&store, &AutoRelinkSnapshotStorageManager::persisted);
        clock.advance(1000ms);
        QVERIFY(persistedOnce(persisted));
        store.waitForFileWork();
        QVERIFY(!QFile::exists(AutoRelinkSnapshotStorageManager::filePath("/Gone.fcpbundle")));
        QVERIFY(QFile::exists(AutoRelinkSnapshotStorageManager::filePath("/Kept.fcpbundle")));
        QVERIFY(!store.isCached("/Gone.fcpbundle"));
    }

    void aFullDiskKeepsTheOldFileAndLogsOnce()
    {
        test::FakeClock clock;
        AutoRelinkSnapshotStorageManager store(clock);
        store.saveSnapshot("/Full.fcpbundle", snapshotNamed("/old.mov"));
        store.flushNow();
        const QString path = AutoRelinkSnapshotStorageManager::filePath("/Full.fcpbundle");
        QFile before(path);
        QVERIFY(before.open(QIODevice::ReadOnly));
        const QByteArray old = before.readAll();
        before.close();

        platform::FileWriteCalls calls;
        calls.write = [](int, const void *, size_t) -> ssize_t {
            errno = ENOSPC;
            return -1;
        };
        platform::setFileWriteCallsForTesting(calls);
        test::LogCapture log;
        QSignalSpy persisted(&store, &AutoRelinkSnapshotStorageManager::persisted);
        store.saveSnapshot("/Full.fcpbundle", snapshotNamed("/new.mov"));
        store.saveSnapshot("/Other.fcpbundle", snapshotNamed("/other.mov"));
        clock.advance(1000ms);
        QVERIFY(persistedOnce(persisted));
        platform::setFileWriteCallsForTesting({});
        QCOMPARE(persisted.first().first().toBool(), false);
        const QStringList lines = log.linesContaining("[AutoRelinkSnapshot] persist");
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().contains("No space left on device"));
        QFile after(path);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), old);
        QVERIFY(!store.hasPendingSaves()); // the batch is not retried
        // Memory still serves the newest snapshot.
        QCOMPARE(store.cachedSnapshot("/Full.fcpbundle")->placeholders.first().currentTargetPath, QString("/new.mov"));
    }

    void missingAndUnreadableFilesReadAsNothing()
    {
        test::FakeClock clock;
        AutoRelinkSnapshotStorageManager store(clock);
        test::LogCapture log;
        QCOMPARE(await(store.loadSnapshot("/Missing.fcpbundle")), std::nullopt);
        QVERIFY(!store.isCached("/Missing.fcpbundle"));

        QDir().mkpath(AutoRelinkSnapshotStorageManager::folderPath());
        const QString broken = AutoRelinkSnapshotStorageManager::filePath("/Broken.fcpbundle");
        test::TestEnvironment::writeFile(broken, 0);
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{not json");
        file.close();
        QCOMPARE(await(store.loadSnapshot("/Broken.fcpbundle")), std::nullopt);
        QVERIFY(QFile::exists(broken));
        QVERIFY(log.linesContaining("AutoRelinkSnapshot").isEmpty());
    }

    void elevenLoadsKeepTheNineNewest()
    {
        test::FakeClock clock;
        {
            AutoRelinkSnapshotStorageManager writer(clock);
            for (int i = 0; i < 11; ++i)
                writer.saveSnapshot(QString("/L%1.fcpbundle").arg(i), snapshotNamed(QString("/%1.mov").arg(i)));
            writer.flushNow();
        }
        AutoRelinkSnapshotStorageManager store(clock);
        for (int i = 0; i < 11; ++i)
            QVERIFY(await(store.loadSnapshot(QString("/L%1.fcpbundle").arg(i))).has_value());
        QVERIFY(!store.isCached("/L0.fcpbundle"));
        QVERIFY(!store.isCached("/L1.fcpbundle"));
        for (int i = 2; i < 11; ++i)
            QVERIFY(store.isCached(QString("/L%1.fcpbundle").arg(i)));
        // An evicted snapshot is read from its file again.
        QFile::remove(AutoRelinkSnapshotStorageManager::filePath("/L0.fcpbundle"));
        QCOMPARE(await(store.loadSnapshot("/L0.fcpbundle")), std::nullopt);
    }

    void afterAFactoryResetNothingIsKeptOrWritten()
    {
        test::FakeClock clock;
        AutoRelinkSnapshotStorageManager store(clock);
        store.saveSnapshot("/Before.fcpbundle", snapshotNamed("/b.mov"));
        store.flushNow();
        store.factoryReset();
        store.waitForFileWork();
        QVERIFY(!QDir(AutoRelinkSnapshotStorageManager::folderPath()).exists());
        store.saveSnapshot("/After.fcpbundle", snapshotNamed("/a.mov"));
        QVERIFY(!store.isCached("/After.fcpbundle"));
        TerminationFlush::shared().flushAll();
        clock.advance(2000ms);
        test::drainEvents();
        store.waitForFileWork();
        QVERIFY(!QFile::exists(AutoRelinkSnapshotStorageManager::filePath("/After.fcpbundle")));
    }

private:
    static QString volumeNameFromPathForTest(const QString &path);
};

#include "model/VolumeNames.h"
QString RelinkSnapshotsTest::volumeNameFromPathForTest(const QString &path)
{
    return volumeNameFromPath(path);
}

QTEST_GUILESS_MAIN(RelinkSnapshotsTest)
#include "tst_relinksnapshots.moc"
