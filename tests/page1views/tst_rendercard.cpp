// The render and cache card: its confirmation state, the deletion's order
// and stop at the first failure (told to the user and to the page), and
// the one-second highlights of changed sizes.

#include "../library/WatcherTesting.h"

#include "core/Localizable.h"
#include "model/FileSizeFormat.h"
#include "pages/libraries/views/RenderStatsCard.h"
#include "support/FakeClock.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

using namespace rc;
using rc::test::FakeClock;

Q_DECLARE_METATYPE(rc::FCPRenderStats)

namespace {

// The deletion seam: records the order of the types it was asked for and
// fails at the type the test names.
struct DeletionLog {
    QMutex mutex;
    QList<CacheType> asked;
    QStringList libraries; // the library of each type asked for
    std::optional<CacheType> failAt;
    RenderCardController::DeleteCache seam()
    {
        return [this](CacheType type, const QString &library) -> std::expected<void, CacheDeletionError> {
            QMutexLocker lock(&mutex);
            asked.append(type);
            libraries.append(library);
            if (failAt == type)
                return std::unexpected(CacheDeletionError{QStringLiteral("/L/E/Proxy Media/p.mov"), 13,
                                                          QStringLiteral("Permission denied")});
            return {};
        };
    }
};

constexpr FCPRenderStats kStats{100, 200, 300, 400};

} // namespace

class TestRenderCard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setLocalizationLanguage(QLocale::English); }

    void deletions_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<std::optional<int>>("failAt");
        QTest::addColumn<QList<CacheType>>("asked");
        QTest::addColumn<bool>("failed");
        using T = CacheType;
        QTest::newRow("one type") << "single" << std::optional<int>() << QList<T>{T::proxyMedia} << false;
        QTest::newRow("the converted group: optimized, then proxy") << "group" << std::optional<int>()
                                                                    << QList<T>{T::transcodedMedia, T::proxyMedia}
                                                                    << false;
        QTest::newRow("the group stops at its first failure")
            << "group" << std::optional<int>(int(T::transcodedMedia)) << QList<T>{T::transcodedMedia} << true;
        QTest::newRow("a failure after a removal still tells the page")
            << "group" << std::optional<int>(int(T::proxyMedia)) << QList<T>{T::transcodedMedia, T::proxyMedia}
            << true;
        QTest::newRow("all four") << "all" << std::optional<int>()
                                  << QList<T>{T::renderFiles, T::transcodedMedia, T::proxyMedia, T::analysisFiles}
                                  << false;
    }
    void deletions()
    {
        QFETCH(QString, request);
        QFETCH(std::optional<int>, failAt);
        QFETCH(QList<CacheType>, asked);
        QFETCH(bool, failed);
        FakeClock clock;
        DeletionLog log;
        if (failAt)
            log.failAt = CacheType(*failAt);
        QThreadPool pool;
        RenderCardController card(clock, log.seam(), &pool);
        card.setLibrary(QStringLiteral("/L.fcpbundle"), kStats);
        QSignalSpy deleted(&card, &RenderCardController::cacheDeleted);
        QSignalSpy failures(&card, &RenderCardController::deletionFailed);
        QSignalSpy finished(&card, &RenderCardController::deletionFinished);
        if (request == "single")
            card.requestDeleteItem(CacheType::proxyMedia);
        else if (request == "group")
            card.requestDeleteGroup(CacheGroup::convertedMedia);
        else
            card.requestDeleteAll();
        QVERIFY(card.deleteState().kind != DeleteState::Kind::idle);
        card.confirm();
        QCOMPARE(card.deleteState().kind, DeleteState::Kind::deleting);
        QVERIFY(!card.canDeleteAll()); // deletions never overlap
        QVERIFY(finished.wait(5000));
        QCOMPARE(log.asked, asked);
        QCOMPARE(card.deleteState(), DeleteState::idle());
        QCOMPARE(deleted.size(), 1);
        QCOMPARE(failures.size(), failed ? 1 : 0);
        if (failed) {
            QCOMPARE(failures.first().at(0).value<CacheType>(), CacheType(*failAt));
            QVERIFY(failures.first().at(1).toString().contains(QStringLiteral("Permission denied")));
        }
    }

    // The card shows the alert with the type and the system's reason.
    void failureAlertOnTheCard()
    {
        FakeClock clock;
        DeletionLog log;
        log.failAt = CacheType::renderFiles;
        QStringList alerts;
        int cacheDeleted = 0;
        RenderStatsCard::Services services;
        services.deleteCache = log.seam();
        services.confirm = [](const QString &, const QString &, const QString &, std::function<void(bool)> answered) {
            answered(true);
        };
        services.alert = [&alerts](const QString &title, const QString &message) { alerts.append(title + " | " + message); };
        services.locations = [](const QString &library) {
            return std::pair<std::optional<QString>, std::optional<QString>>{library, library};
        };
        RenderStatsCard card(clock, services);
        card.setOnCacheDeleted([&cacheDeleted](const QString &) { ++cacheDeleted; });
        card.setLibrary(QStringLiteral("/L.fcpbundle"), kStats);
        QSignalSpy finished(&card.controller(), &RenderCardController::deletionFinished);
        card.controller().requestDeleteItem(CacheType::renderFiles);
        QVERIFY(finished.wait(5000));
        QCOMPARE(alerts.size(), 1);
        QVERIFY2(alerts.first().contains(cacheTypeLocalizedName(CacheType::renderFiles)), qPrintable(alerts.first()));
        QVERIFY2(alerts.first().contains(QStringLiteral("Permission denied")), qPrintable(alerts.first()));
        QCOMPARE(cacheDeleted, 1);
    }

    // The library's total holds its caches: after a deletion the watched
    // library is measured again, not only its render figures.
    void aDeletionRemeasuresTheWatchedLibrarysTotal()
    {
        rc::test::WatcherRig rig;
        const QString library = rig.env.root() + QStringLiteral("/L.fcpbundle");
        const QString render = library + QStringLiteral("/E/Render Files/r.dat");
        rc::test::TestEnvironment::writeFile(library + QStringLiteral("/E/Original Media/a.mov"), 1000);
        rc::test::TestEnvironment::writeFile(render, 50'000);
        RenderStatsCard::Services services;
        services.watcher = &rig.watcher;
        services.deleteCache = [render](CacheType type, const QString &) -> std::expected<void, CacheDeletionError> {
            if (type == CacheType::renderFiles)
                QFile::remove(render);
            return {};
        };
        services.confirm = [](const QString &, const QString &, const QString &, std::function<void(bool)> answered) {
            answered(true);
        };
        services.alert = [](const QString &, const QString &) {};
        services.locations = [](const QString &path) {
            return std::pair<std::optional<QString>, std::optional<QString>>{path, path};
        };
        RenderStatsCard card(rig.clock, services);
        card.setLibrary(library, kStats);
        const auto total = [&] {
            const std::optional<FCPBasicInfo> &basic = rig.watcher.currentBasicInfo();
            return basic ? basic->totalSizeBytes : qint64(-1);
        };
        rig.watcher.startWatching(library);
        QTRY_VERIFY_WITH_TIMEOUT(total() >= 51'000, 10000);
        QSignalSpy finished(&card.controller(), &RenderCardController::deletionFinished);
        card.controller().requestDeleteItem(CacheType::renderFiles);
        QVERIFY(finished.wait(5000));
        QTRY_VERIFY_WITH_TIMEOUT(total() >= 0 && total() < 51'000, 10000);
        QVERIFY(rig.watcher.isWatching());
        QCOMPARE(rig.watcher.libraryPath(), std::optional<QString>(library));
    }

    // The card may move to another library while a confirmation is open
    // (the shown one was removed, the page went on): the answer deletes
    // nothing of the library shown by then, which the user never confirmed
    // for. Its own library's figures renewed, the confirmation still holds.
    void aConfirmationHoldsOnlyForItsLibrary_data()
    {
        QTest::addColumn<QString>("shownMeanwhile");
        QTest::addColumn<QStringList>("deletedFrom");
        QTest::newRow("the same library, its figures renewed")
            << "/L.fcpbundle" << QStringList{"/L.fcpbundle", "/L.fcpbundle"};
        QTest::newRow("L 2 beside it") << "/L 2.fcpbundle" << QStringList{};
        QTest::newRow("no library") << "" << QStringList{};
    }
    void aConfirmationHoldsOnlyForItsLibrary()
    {
        QFETCH(QString, shownMeanwhile);
        QFETCH(QStringList, deletedFrom);
        FakeClock clock;
        DeletionLog log;
        QThreadPool pool;
        RenderCardController card(clock, log.seam(), &pool);
        card.setLibrary(QStringLiteral("/L.fcpbundle"), kStats);
        QSignalSpy finished(&card, &RenderCardController::deletionFinished);
        card.requestDeleteGroup(CacheGroup::convertedMedia);
        card.setLibrary(shownMeanwhile.isEmpty() ? std::nullopt : std::optional(shownMeanwhile),
                        FCPRenderStats{1, 2, 3, 4});
        card.confirm();
        if (!deletedFrom.isEmpty())
            QVERIFY(finished.wait(5000));
        pool.waitForDone();
        QCOMPARE(card.deleteState(), DeleteState::idle());
        QCOMPARE(log.libraries, deletedFrom);
    }

    // A deletion ends on the event loop, and the card may show another
    // library by then: it names the library it deleted from, whose record
    // the page redoes, not the one shown when it ends.
    void aDeletionNamesTheLibraryItDeletedFrom()
    {
        FakeClock clock;
        DeletionLog log;
        QThreadPool pool;
        RenderCardController card(clock, log.seam(), &pool);
        card.setLibrary(QStringLiteral("/L.fcpbundle"), kStats);
        QSignalSpy deleted(&card, &RenderCardController::cacheDeleted);
        QSignalSpy finished(&card, &RenderCardController::deletionFinished);
        card.requestDeleteItem(CacheType::renderFiles);
        card.confirm();
        card.setLibrary(QStringLiteral("/L 2.fcpbundle"), kStats);
        QCOMPARE(card.deleteState().kind, DeleteState::Kind::deleting);
        QVERIFY(finished.wait(5000));
        QCOMPARE(log.libraries, QStringList{"/L.fcpbundle"});
        QCOMPARE(deleted.size(), 1);
        QCOMPARE(deleted.first().value(0).toString(), QStringLiteral("/L.fcpbundle"));
    }

    void stateTransitions()
    {
        FakeClock clock;
        RenderCardController card(clock, {});
        card.setLibrary(QStringLiteral("/L.fcpbundle"), kStats);
        card.requestDeleteGroup(CacheGroup::renderCache);
        QCOMPARE(card.deleteState(), DeleteState::confirmingGroup(CacheGroup::renderCache));
        card.requestDeleteItem(CacheType::analysisFiles);
        QCOMPARE(card.deleteState(), DeleteState::confirmingSingle(CacheType::analysisFiles));
        card.cancel();
        QCOMPARE(card.deleteState(), DeleteState::idle());
        card.requestDeleteAll();
        QCOMPARE(card.deleteState(), DeleteState::confirmingAll());

        // Nothing to delete: the delete-all button is off.
        card.cancel();
        card.setLibrary(QStringLiteral("/L.fcpbundle"), FCPRenderStats{});
        QVERIFY(!card.canDeleteAll());
        card.requestDeleteAll();
        QCOMPARE(card.deleteState(), DeleteState::idle());

        // Without a library the confirmation deletes nothing.
        RenderCardController orphan(clock, [](CacheType, const QString &) -> std::expected<void, CacheDeletionError> {
            qFatal("no library, no deletion");
        });
        orphan.setLibrary(std::nullopt, kStats);
        orphan.requestDeleteItem(CacheType::renderFiles);
        orphan.confirm();
        QCOMPARE(orphan.deleteState(), DeleteState::idle());
        QCOMPARE(DeleteState::deletingTypes({CacheType::renderFiles, CacheType::proxyMedia}),
                 DeleteState::deletingTypes({CacheType::proxyMedia, CacheType::renderFiles}));
    }

    void highlights_data()
    {
        QTest::addColumn<FCPRenderStats>("before");
        QTest::addColumn<FCPRenderStats>("after");
        QTest::addColumn<bool>("total");
        QTest::addColumn<QList<CacheType>>("types");
        QTest::newRow("0 to a size: none") << FCPRenderStats{} << FCPRenderStats{0, 0, 500, 0} << false
                                           << QList<CacheType>{};
        QTest::newRow("a size to 0: highlighted") << FCPRenderStats{0, 0, 500, 0} << FCPRenderStats{} << true
                                                  << QList<CacheType>{CacheType::proxyMedia};
        QTest::newRow("one type grows") << kStats << FCPRenderStats{150, 200, 300, 400} << true
                                        << QList<CacheType>{CacheType::renderFiles};
        QTest::newRow("composition changes, total stays") << kStats << FCPRenderStats{200, 100, 300, 400} << false
                                                          << QList<CacheType>{CacheType::renderFiles,
                                                                              CacheType::transcodedMedia};
        QTest::newRow("no change") << kStats << kStats << false << QList<CacheType>{};
    }
    void highlights()
    {
        QFETCH(FCPRenderStats, before);
        QFETCH(FCPRenderStats, after);
        QFETCH(bool, total);
        QFETCH(QList<CacheType>, types);
        FakeClock clock;
        RenderCardController card(clock, {});
        card.setLibrary(QStringLiteral("/L.fcpbundle"), before);
        // The first numbers shown are never highlighted.
        QVERIFY(!card.highlightChange());
        QVERIFY(card.highlightedTypes().isEmpty());
        card.setLibrary(QStringLiteral("/L.fcpbundle"), after);
        QCOMPARE(card.highlightChange(), total);
        QCOMPARE(card.highlightedTypes(), QSet<CacheType>(types.cbegin(), types.cend()));
        clock.advance(std::chrono::milliseconds(999));
        rc::test::drainEvents();
        QCOMPARE(card.highlightChange(), total);
        clock.advance(std::chrono::milliseconds(1));
        rc::test::drainEvents();
        QVERIFY(!card.highlightChange());
        QVERIFY(card.highlightedTypes().isEmpty());
    }

    // The watcher's numbers count only while it watches this very library.
    void liveStatsOnlyForThisLibrary()
    {
        FakeClock clock;
        RenderCardController card(clock, {});
        card.setLibrary(QStringLiteral("/L.fcpbundle"), kStats);
        const FCPRenderStats live{1, 2, 3, 4};
        card.setWatcherState(true, QStringLiteral("/L 2.fcpbundle"), live);
        QCOMPARE(card.effectiveStats(), kStats);
        card.setWatcherState(false, QStringLiteral("/L.fcpbundle"), live);
        QCOMPARE(card.effectiveStats(), kStats);
        card.setWatcherState(true, QStringLiteral("/L.fcpbundle"), live);
        QCOMPARE(card.effectiveStats(), live);
    }

    void itemsAndTexts()
    {
        const QList<CacheItemData> render = cacheItemsOf(CacheGroup::renderCache, kStats, {CacheType::analysisFiles});
        QCOMPARE(render.size(), 2);
        QCOMPARE(render[0].type, CacheType::renderFiles);
        QCOMPARE(render[1].type, CacheType::analysisFiles);
        QVERIFY(!render[0].isHighlighted && render[1].isHighlighted);
        QCOMPARE(render[1].bytes, 400);
        QCOMPARE(formatFileSize(0, NoSizeText::zeroKBAtZero), QStringLiteral("0 KB"));
    }
};

QTEST_MAIN(TestRenderCard)
#include "tst_rendercard.moc"
