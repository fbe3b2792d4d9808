#include "WatcherTesting.h"

#include "library/FCPLibraryLinks.h"
#include "library/FCPLibraryRecordRefresh.h"
#include "storage/P2RestartProfiler.h"
#include "support/LogCapture.h"

#include <QLocale>
#include <clocale>
#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <memory>

using namespace rc;

namespace {

const FCPRenderStats kMeasured{1'000'000, 2'000'000, 3'000'000, 4'000'000};

} // namespace

class FCPLibraryRecordRefreshTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void init()
    {
        m_rig = std::make_unique<test::WatcherRig>();
        m_path = m_rig->env.root() + "/Lib.fcpbundle";
    }
    void cleanup() { m_rig.reset(); }

    void parseSizeText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("bytes");
        QTest::newRow("thousands separator") << "1,234 bytes" << qint64(1234);
        QTest::newRow("fraction of KB") << "2.5 KB" << qint64(2500);
        QTest::newRow("lower-case unit") << "3 kb" << qint64(3000);
        QTest::newRow("one byte") << "1 Byte" << qint64(1);
        QTest::newRow("B") << "7 B" << qint64(7);
        QTest::newRow("MB") << "1.5 MB" << qint64(1'500'000);
        QTest::newRow("GB as stored") << "1.2 GB" << qint64(1'200'000'000);
        QTest::newRow("GB written with a decimal comma") << "1,2 GB" << qint64(1'200'000'000);
        QTest::newRow("bytes grouped with points") << "1.234 Byte" << qint64(1234);
        QTest::newRow("bytes grouped with no-break spaces") << QString::fromUtf8("1\u00A0234 bytes") << qint64(1234);
        QTest::newRow("TB") << "2 TB" << qint64(2'000'000'000'000);
        QTest::newRow("unknown unit multiplies by 1") << "12 XB" << qint64(12);
        QTest::newRow("no unit") << "12" << qint64(0);
        QTest::newRow("leading blank") << " 12 KB" << qint64(0);
        QTest::newRow("leading tab") << "\t12 KB" << qint64(0);
        QTest::newRow("not a number") << "Zero KB" << qint64(0);
        QTest::newRow("trailing garbage in the number") << "12x KB" << qint64(0);
        QTest::newRow("empty") << "" << qint64(0);
        QTest::newRow("exponent as strtod reads it") << "1e3 B" << qint64(1000);
        QTest::newRow("truncated toward zero") << "1.9999 B" << qint64(1);
        QTest::newRow("not finite") << "inf KB" << qint64(0);
        QTest::newRow("beyond 64 bits") << "1e30 TB" << qint64(0);
    }
    void parseSizeText()
    {
        QFETCH(QString, text);
        QFETCH(qint64, bytes);
        QCOMPARE(rc::parseSizeText(text), bytes);
    }

    // The number form never follows the user's locale, whatever the process's is.
    void parseSizeTextIgnoresTheProcessLocale()
    {
        const char *saved = std::setlocale(LC_NUMERIC, nullptr);
        const QByteArray restore = saved ? QByteArray(saved) : QByteArray("C");
        if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
            QSKIP("no German locale installed");
        const qint64 bytes = rc::parseSizeText("2.5 KB");
        std::setlocale(LC_NUMERIC, restore.constData());
        QCOMPARE(bytes, qint64(2500));
    }

    void anUnknownLibraryGetsAMinimalRecordThenItsBasicFigures()
    {
        QCoro::waitFor(m_rig->store.loadAsync());
        QSignalSpy events(&m_rig->bus, &LibraryEventBus::storageUpdated);
        test::LogCapture log;

        QCoro::waitFor(m_rig->watcher.recordRefresh().updateStoredRenderStats(kMeasured, m_path));
        const std::optional<StoredLibraryData> minimal = m_rig->store.libraryData(m_path);
        QVERIFY(minimal);
        QCOMPARE(minimal->version, 9);
        QCOMPARE(minimal->info.name, QString("Lib"));
        QCOMPARE(minimal->info.url, m_path);
        QVERIFY(minimal->info.events.isEmpty());
        QCOMPARE(minimal->info.totalSize, QString("0 KB"));
        QCOMPARE(minimal->info.originalMediaSize, QString("0 KB"));
        QCOMPARE(minimal->info.renderStats, kMeasured);
        QCOMPARE(minimal->info.cacheLocation, FCPCacheLocation::inLibrary());
        QCOMPARE(minimal->validSymlinkCount, std::optional<qint64>(0));
        QVERIFY(!minimal->originalFiles && !minimal->enrichmentVersion);
        QCOMPARE(minimal->nleType, NLEType::finalCutPro);
        QCOMPARE(minimal->storedAt, m_rig->clock.now());
        QCOMPARE(minimal->libraryModificationDate, m_rig->clock.now());
        QCOMPARE(events.size(), 1);
        const auto event = events.first().first().value<StorageUpdateEvent>();
        QCOMPARE(event.key, m_path);
        QCOMPARE(event.source, StorageUpdateSource::page1Auto);
        QVERIFY(!log.linesContaining(QStringLiteral("⚠️ 저장소 캐시 없음 - 최소 정보로 생성")).isEmpty());
        QVERIFY(!log.linesContaining(QStringLiteral("✅ 최소 저장소 생성 및 renderStats 업데이트: 10 MB")).isEmpty());

        FCPBasicInfo basic;
        basic.totalSizeBytes = 7'340'000'000;
        basic.originalMediaSizeBytes = 1'234'567'890;
        basic.eventCount = 4;
        basic.projectCount = 2;
        basic.modificationDate = QDateTime(QDate(2025, 6, 1), QTime(8, 0), Qt::UTC);
        QCoro::waitFor(m_rig->watcher.recordRefresh().updateStoredBasicInfo(basic, m_path));
        const std::optional<StoredLibraryData> updated = m_rig->store.libraryData(m_path);
        QCOMPARE(updated->info.totalSizeBytes, basic.totalSizeBytes);
        QCOMPARE(updated->info.totalSize, QString("7.34 GB"));
        QCOMPARE(updated->info.originalMediaSize, QString("1.23 GB"));
        QCOMPARE(updated->info.projectCount, 2);
        QCOMPARE(updated->info.modificationDate, basic.modificationDate);
        QCOMPARE(updated->libraryModificationDate, *basic.modificationDate);
        QVERIFY(updated->info.events.isEmpty()); // the event count is written nowhere
        QCOMPARE(updated->info.renderStats, kMeasured);
        QVERIFY(updated->info.id != minimal->info.id);
        QCOMPARE(events.size(), 1); // the basic write-back announces nothing
        // Read back only as precisely as the text shows.
        QCOMPARE(rc::parseSizeText(updated->info.originalMediaSize), qint64(1'230'000'000));
    }

    void basicFiguresOfAnUnknownLibraryStoreNothing()
    {
        QCoro::waitFor(m_rig->store.loadAsync());
        test::LogCapture log;
        QCoro::waitFor(
            m_rig->watcher.recordRefresh().updateStoredBasicInfo(FCPBasicInfo{1, 2, 3, 4, std::nullopt}, m_path));
        QVERIFY(!m_rig->store.libraryData(m_path));
        QVERIFY(!log.linesContaining(QStringLiteral("⚠️ 저장소 캐시 없음 - 기본 정보만 업데이트 불가 (전체 분석 필요)")).isEmpty());
    }

    void renderStatsReplaceOnlyTheStatsOfAStoredRecord()
    {
        QCoro::waitFor(m_rig->store.loadAsync());
        const StoredLibraryData stored = test::storedRecordOf(m_path);
        m_rig->store.saveLibraryData(m_path, stored);
        test::LogCapture log;
        QCoro::waitFor(m_rig->watcher.recordRefresh().updateStoredRenderStats(kMeasured, m_path));

        const StoredLibraryData record = *m_rig->store.libraryData(m_path);
        QCOMPARE(record.version, 9);
        QCOMPARE(record.info.renderStats, kMeasured);
        QVERIFY(record.info.id != stored.info.id);
        QCOMPARE(record.info.totalSizeBytes, stored.info.totalSizeBytes);
        QCOMPARE(record.info.events.size(), 1);
        QCOMPARE(record.libraryModificationDate, stored.libraryModificationDate);
        QCOMPARE(record.storedAt, m_rig->clock.now());
        QCOMPARE(record.originalFiles->size(), 1);
        QCOMPARE(record.validSymlinkCount, stored.validSymlinkCount);
        QVERIFY(!log.linesContaining(QStringLiteral("   - 실시간 값: 10 MB (10000000 bytes)")).isEmpty());
        QVERIFY(!log.linesContaining(QStringLiteral("   - 기존 저장소 값: 1 KB")).isEmpty());
        QVERIFY(!log.linesContaining(QStringLiteral("✅ 저장소 업데이트 완료: 10 MB")).isEmpty());
    }

    void basicFiguresWithoutADateKeepTheStoredLibraryDate()
    {
        QCoro::waitFor(m_rig->store.loadAsync());
        const StoredLibraryData stored = test::storedRecordOf(m_path);
        m_rig->store.saveLibraryData(m_path, stored);
        QCoro::waitFor(
            m_rig->watcher.recordRefresh().updateStoredBasicInfo(FCPBasicInfo{10, 0, 1, 0, std::nullopt}, m_path));
        const StoredLibraryData record = *m_rig->store.libraryData(m_path);
        QCOMPARE(record.libraryModificationDate, stored.libraryModificationDate);
        QVERIFY(!record.info.modificationDate);
        QCOMPARE(record.info.originalMediaSize, QString("0 KB"));
        QCOMPARE(record.info.renderStats, stored.info.renderStats);
    }

    // The store has not read its file yet: its "no record" is not the truth.
    // Both write-backs wait for the file, and the real record is updated
    // rather than replaced by a minimal one (or left alone).
    void writeBacksWaitForTheStoreToLoad_data()
    {
        QTest::addColumn<bool>("render");
        QTest::newRow("render statistics") << true;
        QTest::newRow("basic figures") << false;
    }
    void writeBacksWaitForTheStoreToLoad()
    {
        QFETCH(bool, render);
        {
            P2RestartProfiler profiler(m_rig->clock);
            FCPLibraryStorageManager earlier(m_rig->clock, profiler);
            QCoro::waitFor(earlier.loadAsync());
            earlier.saveLibraryData(m_path, test::storedRecordOf(m_path));
            earlier.flushNow();
            earlier.waitForWrites();
        }
        QVERIFY(!m_rig->store.hasLoadedFromDisk());
        if (render)
            QCoro::waitFor(m_rig->watcher.recordRefresh().updateStoredRenderStats(kMeasured, m_path));
        else
            QCoro::waitFor(
                m_rig->watcher.recordRefresh().updateStoredBasicInfo(FCPBasicInfo{42, 0, 1, 9, std::nullopt}, m_path));

        const std::optional<StoredLibraryData> record = m_rig->store.libraryData(m_path);
        QVERIFY(record);
        QCOMPARE(record->originalFiles->size(), 1);
        QCOMPARE(record->info.events.size(), 1);
        QCOMPARE(record->version, 9);
        if (render) {
            QCOMPARE(record->info.renderStats, kMeasured);
            QCOMPARE(record->info.totalSizeBytes, qint64(5'000'000'000));
        } else {
            QCOMPARE(record->info.totalSizeBytes, qint64(42));
            QCOMPARE(record->info.projectCount, 9);
        }
    }

private:
    std::unique_ptr<test::WatcherRig> m_rig;
    QString m_path;
};

QTEST_GUILESS_MAIN(FCPLibraryRecordRefreshTest)
#include "tst_fcplibraryrecordrefresh.moc"
