#include "core/JsonCoding.h"
#include "crossindex/CrossAnalysisService.h"
#include "crossindex/FileDuplicationView.h"
#include "storage/FCPLibraryStorageManager.h"

#include "FolderUpdateFixture.h"
#include "support/FakeClock.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <functional>

using namespace rc;
using namespace rc::test;

namespace {
const QString kLib = QStringLiteral("/Volumes/Work/Alpha.fcpbundle");
using Locations = QHash<QString, QList<FileLocation>>;

FileLocation locationAt(const QString &path)
{
    return FileLocation{QStringLiteral("Media"), QStringLiteral("Media"), path, true,
                        QDateTime(QDate(2025, 11, 1), QTime(9, 0), Qt::UTC), std::nullopt};
}

// Answers with a fixed map and can act while it answers, as other main
// thread work may while the refresh waits for the tracker (which it asks
// from the pool: the act then runs on the main thread while the answer waits).
struct ScriptedTracker : FileDuplicationView {
    Locations answer;
    std::function<void(int call)> duringCall;
    mutable QList<QList<FileIdentityEntry>> calls;
    Locations locationsForFiles(const QList<FileIdentityEntry> &files) const override
    {
        calls.append(files);
        if (duringCall) {
            const int call = int(calls.size());
            if (QThread::currentThread() == QCoreApplication::instance()->thread())
                duringCall(call);
            else
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [this, call] { duringCall(call); }, Qt::BlockingQueuedConnection);
        }
        return answer;
    }
};
} // namespace

class TestLocationRefresh : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<ServiceFixture> m_services;
    ScriptedTracker m_tracker;

    StoredLibraryData record3plus2()
    {
        StoredLibraryData r = libraryRecord(
            {libraryOriginal("/v/o1.mov"), libraryOriginal("/v/o2.mov"), libraryOriginal("/v/o3.mov")},
            {libraryLink(kLib + "/l1.mov", "/v/t1.mov", 10), libraryLink(kLib + "/l2.mov", std::nullopt, -1)});
        r.version = 7;
        r.enrichmentVersion = 2;
        r.storedAt = QDateTime(QDate(2025, 10, 1), QTime(10, 0), Qt::UTC);
        r.locationsByFileId = Locations{{json::uuidText(r.originalFiles->first().id), {locationAt("/v/o1.mov")}}};
        return r;
    }
    void refresh() { QCoro::waitFor(m_services->service->refreshStoredLibraryLocations({kLib})); }

private slots:
    void init()
    {
        m_env = std::make_unique<TestEnvironment>();
        m_clock = std::make_unique<FakeClock>();
        m_services = std::make_unique<ServiceFixture>(*m_clock);
        m_tracker = ScriptedTracker();
        installFileDuplicationView(&m_tracker);
    }
    void cleanup()
    {
        installFileDuplicationView(nullptr);
        drainEvents();
        m_services.reset();
        m_clock.reset();
        m_env.reset();
    }

    void asksForEveryFileOriginalsFirst()
    {
        const StoredLibraryData record = record3plus2();
        m_services->libraries->saveLibraryData(kLib, record);
        refresh();
        QCOMPARE(m_tracker.calls.size(), 1);
        const QList<FileIdentityEntry> &entries = m_tracker.calls.first();
        QCOMPARE(entries.size(), 5);
        QCOMPARE(entries.at(0).fileId, record.originalFiles->at(0).id);
        QCOMPARE(entries.at(3).fileId, record.symbolicLinkFiles->at(0).id);
        QCOMPARE(entries.at(3).identity, (FileIdentity{QStringLiteral("l1.mov"), 10}));
        QVERIFY(!entries.at(4).fingerprint);
    }

    void storesOnlyAnAnswerThatDiffers_data()
    {
        QTest::addColumn<bool>("loaded"); // record in the loaded store, or only pending
        QTest::addColumn<int>("answer");  // 0 empty, 1 same as stored, 2 one location moved
        QTest::addColumn<bool>("saved");
        QTest::newRow("pending, answer differs") << false << 2 << true;
        QTest::newRow("loaded, answer differs") << true << 2 << true;
        QTest::newRow("answer equals the stored map") << true << 1 << false;
        QTest::newRow("tracker knows none of the files") << false << 0 << false;
    }
    void storesOnlyAnAnswerThatDiffers()
    {
        QFETCH(bool, loaded);
        QFETCH(int, answer);
        QFETCH(bool, saved);
        if (loaded)
            QCoro::waitFor(m_services->libraries->loadAsync());
        const StoredLibraryData record = record3plus2();
        m_services->libraries->saveLibraryData(kLib, record);
        const QString firstId = json::uuidText(record.originalFiles->first().id);
        if (answer == 1)
            m_tracker.answer = *record.locationsByFileId;
        else if (answer == 2)
            m_tracker.answer = Locations{{firstId, {locationAt("/w/o1.mov")}}};
        refresh();

        const StoredLibraryData after = *m_services->libraries->libraryData(kLib);
        QCOMPARE(after.version, saved ? 9 : 7);
        QCOMPARE(after.enrichmentVersion, saved ? std::optional<qint64>(6) : std::optional<qint64>(2));
        QCOMPARE(after.storedAt, record.storedAt);
        QCOMPARE(*after.locationsByFileId, saved ? m_tracker.answer : *record.locationsByFileId);
        QCOMPARE(after.originalFiles->size(), 3);
    }

    void libraryWithoutRecordOrFilesIsSkipped()
    {
        m_services->libraries->saveLibraryData(kLib, libraryRecord({}));
        QCoro::waitFor(m_services->service->refreshStoredLibraryLocations({kLib, QStringLiteral("/Volumes/Work/Unknown.fcpbundle")}));
        QVERIFY(m_tracker.calls.isEmpty());
    }

    void keepsWhatChangedWhileTheTrackerAnswered()
    {
        // The library is analysed again while the tracker answers: same
        // files, new analysis fields. The locations go into that record.
        const StoredLibraryData record = record3plus2();
        m_services->libraries->saveLibraryData(kLib, record);
        m_tracker.answer = Locations{{json::uuidText(record.originalFiles->first().id), {locationAt("/w/o1.mov")}}};
        m_tracker.duringCall = [&](int) {
            StoredLibraryData newer = record;
            newer.info.name = QStringLiteral("Alpha (analysed again)");
            newer.brokenSymlinkIds = QSet<QString>{json::uuidText(record.symbolicLinkFiles->last().id)};
            m_services->libraries->saveLibraryData(kLib, newer);
        };
        refresh();
        const StoredLibraryData after = *m_services->libraries->libraryData(kLib);
        QCOMPARE(after.info.name, QStringLiteral("Alpha (analysed again)"));
        QVERIFY(after.brokenSymlinkIds);
        QCOMPARE(*after.locationsByFileId, m_tracker.answer);
        QCOMPARE(after.version, 9);
    }

    // The answer is weighed against the record as it is after the wait,
    // whether it was saved again meanwhile with the same files (lists equal,
    // not the same ones) or with other stored locations.
    void weighsTheAnswerAgainstTheRecordAsItIsNow_data()
    {
        QTest::addColumn<int>("meanwhile"); // 0 nothing, 1 same files saved again, 2 answer's locations, 3 others
        QTest::addColumn<int>("version");   // of the record afterwards
        QTest::addColumn<bool>("answerStored");
        QTest::newRow("nothing happens meanwhile") << 0 << 9 << true;
        QTest::newRow("the same files saved again") << 1 << 9 << true;
        QTest::newRow("the answer's locations saved meanwhile") << 2 << 8 << true;
        QTest::newRow("other locations saved meanwhile") << 3 << 9 << true;
    }
    void weighsTheAnswerAgainstTheRecordAsItIsNow()
    {
        QFETCH(int, meanwhile);
        QFETCH(int, version);
        QFETCH(bool, answerStored);
        const StoredLibraryData record = record3plus2();
        m_services->libraries->saveLibraryData(kLib, record);
        const QString firstId = json::uuidText(record.originalFiles->first().id);
        m_tracker.answer = Locations{{firstId, {locationAt("/w/o1.mov")}}};
        m_tracker.duringCall = [&](int) {
            StoredLibraryData again = record;
            again.version = 8;
            if (meanwhile == 1) {
                again.originalFiles = QList<FCPMediaFile>(record.originalFiles->cbegin(), record.originalFiles->cend());
                again.symbolicLinkFiles =
                    QList<FCPMediaFile>(record.symbolicLinkFiles->cbegin(), record.symbolicLinkFiles->cend());
            } else if (meanwhile == 2) {
                again.locationsByFileId = m_tracker.answer;
            } else if (meanwhile == 3) {
                again.locationsByFileId = Locations{{firstId, {locationAt("/x/o1.mov")}}};
            }
            if (meanwhile != 0)
                m_services->libraries->saveLibraryData(kLib, again);
        };
        refresh();
        QCOMPARE(m_tracker.calls.size(), 1);
        const StoredLibraryData after = *m_services->libraries->libraryData(kLib);
        QCOMPARE(after.version, version);
        QCOMPARE(*after.locationsByFileId == m_tracker.answer, answerStored);
    }

    void asksAgainWhenTheFilesChangedMeanwhile()
    {
        const StoredLibraryData record = record3plus2();
        m_services->libraries->saveLibraryData(kLib, record);
        const StoredLibraryData replaced = libraryRecord({libraryOriginal("/v/new.mov")});
        const QString newId = json::uuidText(replaced.originalFiles->first().id);
        m_tracker.answer = Locations{{newId, {locationAt("/w/new.mov")}}};
        m_tracker.duringCall = [&](int call) {
            if (call == 1)
                m_services->libraries->saveLibraryData(kLib, replaced);
        };
        refresh();
        QCOMPARE(m_tracker.calls.size(), 2);
        QCOMPARE(m_tracker.calls.last().size(), 1);
        const StoredLibraryData after = *m_services->libraries->libraryData(kLib);
        QCOMPARE(after.originalFiles->size(), 1);
        QCOMPARE(*after.locationsByFileId, m_tracker.answer);
    }
};

QTEST_GUILESS_MAIN(TestLocationRefresh)
#include "tst_locationrefresh.moc"
