// The duplicate tracker's file: identity keys, loading (and what was
// recorded before the load finished), debounced and immediate writes, a
// failed write and its retry, the termination flush, the entry limit and the
// factory reset.

#include "platform/AtomicFile.h"
#include "storage/StorageFacade.h"
#include "support/FakeClock.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"
#include "usage/DuplicationKeys.h"
#include "usage/FileDuplicationTracker.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <qcoro/qcorotask.h>

#include <cerrno>

using namespace rc;
using namespace rc::test;

namespace {

FileLocation location(const QString &path, std::optional<QString> fingerprint = std::nullopt)
{
    const QString volume = path.section(u'/', 2, 2);
    return FileLocation{volume, volume, path, true, QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC), fingerprint};
}

QJsonObject fileObject(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

QStringList writtenKeys(const QString &path)
{
    QStringList keys = fileObject(path).value("duplications").toObject().keys();
    keys.sort();
    return keys;
}

void failEveryWrite(bool fail)
{
    if (!fail) {
        platform::setFileWriteCallsForTesting({});
        return;
    }
    platform::FileWriteCalls calls;
    calls.fsync = [](int) {
        errno = EIO;
        return -1;
    };
    platform::setFileWriteCallsForTesting(calls);
}

} // namespace

class DuplicationStoreTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_env = std::make_unique<TestEnvironment>();
        m_clock = std::make_unique<FakeClock>();
        m_tracker = std::make_unique<FileDuplicationTracker>(*m_clock);
    }
    void cleanup()
    {
        settle();
        m_tracker.reset();
        drainEvents();
        failEveryWrite(false);
        resetGlobalFactoryResetFlagForTesting();
        m_clock.reset();
        m_env.reset();
    }

    void identityKeys_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("legacy");
        QTest::newRow("copy suffix") << "Clip (fcp1).MOV" << qint64(1048576) << "clip.mov_1048576"
                                     << "clip (fcp1).mov_1048576";
        QTest::newRow("upper-case suffix, two digits") << "Clip (FCP12).mov" << qint64(1048576) << "clip.mov_1048576"
                                                       << "clip (fcp12).mov_1048576";
        QTest::newRow("no blank before the suffix") << "Clip(fcp1).mov" << qint64(1048576)
                                                    << "clip(fcp1).mov_1048576" << "clip(fcp1).mov_1048576";
        QTest::newRow("only the last suffix") << "A (fcp2) (fcp3).mov" << qint64(7) << "a (fcp2).mov_7"
                                              << "a (fcp2) (fcp3).mov_7";
        QTest::newRow("no extension") << "Clip (fcp1)" << qint64(7) << "clip (fcp1)_7" << "clip (fcp1)_7";
        QTest::newRow("two extensions") << "Clip (fcp1).tar.gz" << qint64(7) << "clip (fcp1).tar.gz_7"
                                        << "clip (fcp1).tar.gz_7";
        QTest::newRow("decomposed accent") << QString::fromUtf8("Cafe\xCC\x81.mov") << qint64(3)
                                           << QString::fromUtf8("caf\xC3\xA9.mov_3")
                                           << QString::fromUtf8("caf\xC3\xA9.mov_3");
        QTest::newRow("negative size") << "a.mov" << qint64(-5) << "a.mov_-5" << "a.mov_-5";
    }
    void identityKeys()
    {
        QFETCH(QString, name);
        QFETCH(qint64, size);
        QFETCH(QString, key);
        QFETCH(QString, legacy);
        QCOMPARE(duplicationIdentityKey(name, size), key);
        QCOMPARE(legacyDuplicationKey(name, size), legacy);
    }

    void withoutAFileTheTrackerStartsEmptyAndTheFirstChangeWritesIt()
    {
        LogCapture log;
        QCoro::waitFor(m_tracker->loadAsync());
        QCOMPARE(log.linesContaining("⚠️ [FileDuplicationTracker] 저장소 로드 실패 (빈 상태로 시작)").size(), 1);
        m_tracker->recordLocation({"a.mov", 10}, location("/Volumes/Media/a.mov"));
        m_clock->advance(FileDuplicationTracker::kSaveDelay);
        settle();
        const QJsonObject written = fileObject(m_tracker->storagePath());
        QCOMPARE(written.value("version").toInt(), 2);
        const QJsonObject record = written.value("duplications").toObject().value("a.mov_10").toObject();
        QCOMPARE(record.value("identity").toObject(), (QJsonObject{{"name", "a.mov"}, {"sizeBytes", 10}}));
        // No fingerprint: no key for it.
        QVERIFY(!record.value("locations").toArray().at(0).toObject().contains("contentFingerprint"));
    }

    void anyVersionLoadsButNotWithoutItsDate_data()
    {
        QTest::addColumn<QJsonObject>("file");
        QTest::addColumn<bool>("loads");
        const QJsonObject record{{"identity", QJsonObject{{"name", "a.mov"}, {"sizeBytes", 10}}},
                                 {"locations", QJsonArray{location("/Volumes/Media/a.mov").toJson()}},
                                 {"createdAt", "2026-01-01T12:00:00Z"},
                                 {"lastUpdated", "2026-01-01T12:00:00Z"}};
        const QJsonObject base{{"version", 2}, {"duplications", QJsonObject{{"a.mov_10", record}}},
                               {"storedAt", "2026-01-01T12:00:00Z"}};
        for (int version : {1, 2, 7}) {
            QJsonObject file = base;
            file.insert("version", version);
            QTest::newRow(qPrintable(QStringLiteral("version %1").arg(version))) << file << true;
        }
        QJsonObject undated = base;
        undated.remove("storedAt");
        QTest::newRow("no storedAt") << undated << false;
    }
    void anyVersionLoadsButNotWithoutItsDate()
    {
        QFETCH(QJsonObject, file);
        QFETCH(bool, loads);
        writeFile(file);
        QCoro::waitFor(m_tracker->loadAsync());
        QCOMPARE(m_tracker->duplications().contains("a.mov_10"), loads);
        if (loads) {
            QCOMPARE(m_tracker->locationsForKey("a.mov", 10).first().contentFingerprint, std::nullopt);
        }
    }

    // Recorded while the file was still being read: laid over what it read.
    void theLoadKeepsWhatWasRecordedBeforeItFinished()
    {
        m_tracker->recordLocation({"a.mov", 10}, location("/Volumes/Media/a.mov"));
        m_tracker->recordLocation({"gone.mov", 10}, location("/Volumes/Media/gone.mov"));
        m_tracker->recordLocation({"b.mov", 10}, location("/Volumes/Media/Shoot/b.mov"));
        m_tracker->recordLocation({"c.mov", 10}, location("/Volumes/Media/Old/c.mov"));
        m_tracker->recordLocation({"d.mov", 10}, location("/Volumes/Media/Old2/d.mov"));
        m_tracker->flushNow();
        settle();
        m_tracker.reset();

        m_tracker = std::make_unique<FileDuplicationTracker>(*m_clock);
        auto load = m_tracker->loadAsync();
        m_tracker->recordLocation({"a.mov", 10}, location("/Volumes/Archive/a.mov"));
        m_tracker->recordLocation({"new.mov", 10}, location("/Volumes/Media/new.mov"));
        auto forgetting = m_tracker->removeIdentities({{"gone.mov", 10}});
        auto removing = m_tracker->removeLocations({{"b.mov", 10, "/Volumes/Media/Shoot/b.mov"}});
        auto removingFolder = m_tracker->removeLocationsUnderFolder("/Volumes/Media/Old");
        // Landed without a turn of the event loop, so before the load ends.
        m_tracker->waitForUpdates();
        QCoro::waitFor(std::move(forgetting));
        QCoro::waitFor(std::move(removing));
        QCOMPARE(QCoro::waitFor(std::move(removingFolder)), qsizetype(0));
        QCoro::waitFor(std::move(load));

        QCOMPARE(m_tracker->locationsForKey("a.mov", 10).size(), 2);
        QCOMPARE(m_tracker->locationsForKey("new.mov", 10).size(), 1);
        QVERIFY(m_tracker->locationsForKey("gone.mov", 10).isEmpty());
        QVERIFY(m_tracker->locationsForKey("b.mov", 10).isEmpty());
        QVERIFY(m_tracker->locationsForKey("c.mov", 10).isEmpty());
        QCOMPARE(m_tracker->locationsForKey("d.mov", 10).size(), 1); // "Old2" is not in "Old"
        m_tracker->flushNow();
        settle();
        QCOMPARE(writtenKeys(m_tracker->storagePath()), (QStringList{"a.mov_10", "d.mov_10", "new.mov_10"}));
    }

    void aBurstIsWrittenOnceHalfASecondAfterItsLastChange()
    {
        for (int i = 0; i < 10; ++i) {
            m_tracker->recordLocation({QStringLiteral("%1.mov").arg(i), 10},
                                      location(QStringLiteral("/Volumes/Media/%1.mov").arg(i)));
            m_clock->advance(std::chrono::milliseconds(40));
        }
        m_clock->advance(std::chrono::milliseconds(459));
        settle();
        QVERIFY(!QFile::exists(m_tracker->storagePath()));
        m_clock->advance(std::chrono::milliseconds(1));
        settle();
        QCOMPARE(writtenKeys(m_tracker->storagePath()).size(), 10);
        QVERIFY(m_tracker->dirtyKeys().isEmpty());
    }

    void flushNowWritesAtOnceAndOnlyWhatChanged()
    {
        m_tracker->recordLocation({"a.mov", 10}, location("/Volumes/Media/a.mov"));
        QVERIFY(m_tracker->hasPendingSave());
        m_tracker->flushNow();
        QVERIFY(!m_tracker->hasPendingSave());
        settle();
        QCOMPARE(writtenKeys(m_tracker->storagePath()), QStringList{"a.mov_10"});
        // Nothing changed since: nothing is written.
        QFile::remove(m_tracker->storagePath());
        m_tracker->flushNow();
        settle();
        QVERIFY(!QFile::exists(m_tracker->storagePath()));
    }

    // Deleting the last record and quitting before the debounced write runs
    // must not bring the record back at the next start.
    void theTerminationFlushWritesAnEmptiedMap()
    {
        m_tracker->recordLocation({"a.mov", 10}, location("/Volumes/Media/a.mov"));
        m_tracker->flushNow();
        settle();
        QCoro::waitFor(m_tracker->removeLocations({{"a.mov", 10, "/Volumes/Media/a.mov"}}));
        QVERIFY(m_tracker->duplications().isEmpty());
        m_tracker->flushOnTerminate();
        QVERIFY(!m_tracker->hasPendingSave());
        QCOMPARE(writtenKeys(m_tracker->storagePath()), QStringList{});

        FileDuplicationTracker next(*m_clock);
        QCoro::waitFor(next.loadAsync());
        QVERIFY(next.duplications().isEmpty());
    }

    void aFailedWriteKeepsItsChangesForTheNextOne_data()
    {
        QTest::addColumn<bool>("atTermination");
        QTest::newRow("the debounced write") << false;
        QTest::newRow("the termination flush") << true;
    }
    void aFailedWriteKeepsItsChangesForTheNextOne()
    {
        QFETCH(bool, atTermination);
        m_tracker->recordLocation({"old.mov", 10}, location("/Volumes/Media/old.mov"));
        m_tracker->flushNow();
        settle();
        LogCapture log;
        failEveryWrite(true);
        m_tracker->recordLocation({"new.mov", 10}, location("/Volumes/Media/new.mov"));
        if (atTermination) {
            m_tracker->flushOnTerminate();
            QCOMPARE(log.linesContaining("❌ [FileDuplicationTracker] willTerminate flush 실패: ").size(), 1);
        } else {
            m_clock->advance(FileDuplicationTracker::kSaveDelay);
            settle();
            QTRY_COMPARE(log.linesContaining("❌ [FileDuplicationTracker] JSON 저장 실패: ").size(), 1);
        }
        QCOMPARE(writtenKeys(m_tracker->storagePath()), QStringList{"old.mov_10"}); // the old file, whole
        QCOMPARE(m_tracker->dirtyKeys(), QSet<QString>{"new.mov_10"});

        // The retry needs no new change.
        failEveryWrite(false);
        m_tracker->flushNow();
        settle();
        QCOMPARE(writtenKeys(m_tracker->storagePath()), (QStringList{"new.mov_10", "old.mov_10"}));
        QVERIFY(m_tracker->dirtyKeys().isEmpty());
    }

    // Above the limit the map goes towards the lower mark by records seen in
    // one place only; every record seen in two places stays, however many
    // and however long ago.
    void theEntryLimitDropsOnlySingleLocationRecords_data()
    {
        QTest::addColumn<int>("olderTwice");
        QTest::addColumn<int>("olderSingle");
        QTest::addColumn<int>("newerTwice"); // recorded an hour later
        QTest::addColumn<int>("newerSingle");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("singleLeft"); // every newer record seen twice stays
        QTest::newRow("50000 single: at the limit") << 0 << 50000 << 0 << 0 << 50000 << 50000;
        QTest::newRow("50001 single") << 0 << 50001 << 0 << 0 << 40000 << 40000;
        QTest::newRow("60000 single") << 0 << 60000 << 0 << 0 << 40000 << 40000;
        QTest::newRow("50000 seen twice: at the limit") << 50000 << 0 << 0 << 0 << 50000 << 0;
        QTest::newRow("50001 seen twice: all stay") << 50001 << 0 << 0 << 0 << 50001 << 0;
        QTest::newRow("seen twice, older and newer: all stay") << 30000 << 0 << 30000 << 0 << 60000 << 0;
        QTest::newRow("single ones go, not enough: the ones seen twice stay")
            << 45000 << 0 << 0 << 10000 << 45000 << 0;
        QTest::newRow("single ones enough") << 0 << 20000 << 35000 << 0 << 40000 << 5000;
        QTest::newRow("one seen twice past the limit of single ones") << 0 << 50000 << 1 << 0 << 40000 << 39999;
    }
    void theEntryLimitDropsOnlySingleLocationRecords()
    {
        QFETCH(int, olderTwice);
        QFETCH(int, olderSingle);
        QFETCH(int, newerTwice);
        QFETCH(int, newerSingle);
        QFETCH(int, left);
        QFETCH(int, singleLeft);
        int next = 0;
        const auto batch = [&](int twice, int single, const QString &tag) {
            QList<FileDuplicationTracker::IdentifiedLocation> pairs;
            pairs.reserve(twice * 2 + single);
            for (int i = 0; i < twice + single; ++i, ++next)
                for (int l = 0; l < (i < twice ? 2 : 1); ++l)
                    pairs.append({{QStringLiteral("%1%2.mov").arg(tag).arg(next), 10},
                                  location(QStringLiteral("/Volumes/V%1/%2.mov").arg(l).arg(next))});
            QCoro::waitFor(m_tracker->recordLocations(pairs));
        };
        batch(olderTwice, olderSingle, QStringLiteral("older"));
        m_clock->advance(std::chrono::hours(1));
        batch(newerTwice, newerSingle, QStringLiteral("newer"));

        const QHash<QString, FileDuplicationInfo> map = m_tracker->duplications();
        QCOMPARE(map.size(), qsizetype(left));
        qsizetype single = 0;
        qsizetype newerTwiceLeft = 0;
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            single += it->locations.size() < 2;
            newerTwiceLeft += it.key().startsWith(u"newer") && it->locations.size() == 2;
        }
        QCOMPARE(single, qsizetype(singleLeft));
        QCOMPARE(newerTwiceLeft, qsizetype(newerTwice));
        QCOMPARE(map.size() - single, qsizetype(olderTwice + newerTwice));
    }

    void afterTheFactoryResetNothingIsWritten()
    {
        m_tracker->recordLocation({"a.mov", 10}, location("/Volumes/Media/a.mov"));
        m_tracker->prepareForFactoryReset();
        QVERIFY(m_tracker->duplications().isEmpty());
        m_tracker->recordLocation({"b.mov", 10}, location("/Volumes/Media/b.mov"));
        m_tracker->scheduleSave();
        m_tracker->flushNow();
        m_tracker->flushOnTerminate();
        m_clock->advance(FileDuplicationTracker::kSaveDelay);
        settle();
        QVERIFY(!QFile::exists(m_tracker->storagePath()));
        QCOMPARE(QCoro::waitFor(m_tracker->purgeInBundleLocations()), qsizetype(0));
    }

    void clearingTheStorage()
    {
        m_tracker->recordLocation({"a.mov", 10}, location("/Volumes/Media/a.mov"));
        m_tracker->flushNow();
        settle();
        LogCapture log;
        m_tracker->deleteStorageFile();
        QVERIFY(!QFile::exists(m_tracker->storagePath()));
        QVERIFY(m_tracker->duplications().isEmpty());
        QVERIFY(!m_tracker->secondLevelContains("a.mov_10"));
        QVERIFY(m_tracker->locationsForKey("a.mov", 10).isEmpty());
        QCOMPARE(log.linesContaining("🗑️ [FileDuplicationTracker] JSON 저장소 삭제 완료").size(), 1);
        // A save still pending finds nothing to write.
        m_clock->advance(FileDuplicationTracker::kSaveDelay);
        settle();
        QVERIFY(!QFile::exists(m_tracker->storagePath()));
    }

private:
    void settle()
    {
        drainEvents();
        if (m_tracker)
            m_tracker->waitForPendingWrites();
        drainEvents();
    }
    void writeFile(const QJsonObject &object)
    {
        QDir().mkpath(QFileInfo(m_tracker->storagePath()).path());
        QFile file(m_tracker->storagePath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(object).toJson(QJsonDocument::Compact));
    }

    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<FileDuplicationTracker> m_tracker;
};

QTEST_GUILESS_MAIN(DuplicationStoreTest)
#include "tst_duplicationstore.moc"
