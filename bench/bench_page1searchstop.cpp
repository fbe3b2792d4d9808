// Page 1's drive search on a drive of 800 libraries and its stop, through the
// process's own wiring and the page 1 screen (offscreen): the search button,
// the drive's row and Start; once the search has registered K libraries, the
// stop button and the alert's "Stop". Measured per round:
//
// - the longest stall of the GUI thread while the search registers (the gap
//   of a 10 ms timer; target: about 100 ms, so that a click is answered),
//   and how long the walk and the registration take to reach K;
// - from the click on "Stop" until the GUI thread is back in its event loop
//   (the alert closes then) and until the list holds only the 300 libraries
//   registered before the search and every folder the search added has left
//   the registry.
//
// Rounds alternate between a stop after 20 libraries (the anchor: the cost
// of a few) and a stop after 780 of the 800; the ratio of the two per
// library says whether the taking back grows with the number taken back
// more than linearly. Medians, with the machine's load. Everything lives in a
// temporary folder removed at exit.

#include "BenchFigures.h"

#include "appservices/AppPreferences.h"
#include "crossindex/CrossAnalysisService.h"
#include "library/FCPQuickScanService.h"
#include "monitored/MonitoredFoldersManager.h"
#include "pages/libraries/Page1AddFolders.h"
#include "pages/libraries/Page1FolderStates.h"
#include "pages/libraries/Page1QuickScan.h"
#include "pages/libraries/Page1ViewModel.h"
#include "pages/libraries/views/DriveSelectionSheet.h"
#include "pages/libraries/views/LibrarySelectorView.h"
#include "pages/libraries/views/Page1ContentView.h"
#include "relink/AutoRelinkSnapshotStorageManager.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/Page3SnapshotStorageManager.h"
#include "support/BundleBuilder.h"
#include "wiring/ApplicationScreens.h"
#include "wiring/ProcessWiring.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <memory>

using namespace rc;

namespace {

constexpr int kLibraries = 800;
// Libraries registered before the search, analysed and stored, which the
// stop leaves (the window's case: a search after an earlier one).
constexpr int kEarlier = 300;
constexpr int kFewStop = 20;
constexpr int kManyStop = 780;
constexpr int kRounds = 3;

// For a profile's time window (perf record -k CLOCK_MONOTONIC).
double monotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Small bundles, one event of one clip each, named from 1 to `count`.
QStringList makeLibraries(const QString &folder, const QString &nameFormat, int count)
{
    QStringList libraries;
    for (int i = 1; i <= count; ++i) {
        test::BundleBuilder bundle(folder, nameFormat.arg(i));
        bundle.event("Day 1").original("Day 1", "clip.mov", 4096);
        if (!bundle.ok())
            qFatal("cannot build the fixture: %s", qPrintable(bundle.error()));
        libraries.append(bundle.path());
    }
    return libraries;
}

struct Round {
    double searchStallMs = 0;  // longest GUI-thread gap while registering
    double alertClosedMs = 0;  // click on Stop -> GUI thread back in its loop
    double emptiedMs = 0;      // click on Stop -> list and registry empty
    double stopStallMs = 0;    // longest gap between the click and the empty list
    double registeringMs = 0;  // Start -> K libraries registered
    int registeredAtStop = 0;
};

class Bench
{
public:
    Bench()
    {
        AppPreferences::shared().setAskBeforeRemoveLibrary(false);
        m_drive = m_process.root() + "/Drive";
        makeLibraries(m_drive + "/Films", QStringLiteral("Take %1.fcpbundle"), kLibraries);
        const QStringList earlier =
            makeLibraries(m_process.root() + "/Earlier", QStringLiteral("Reel %1.fcpbundle"), kEarlier);
        const QString spare = m_process.root() + "/Spare";
        QDir().mkpath(spare);
        Page1ScreenServices services = applicationPage1ScreenServices(*m_process.models.page1);
        const QString drive = m_drive;
        services.mountedVolumes = [drive, spare] {
            return QList<FCPQuickScanService::VolumeInfo>{{drive, QStringLiteral("Drive"), true, false},
                                                          {spare, QStringLiteral("Spare"), true, false}};
        };
        m_screen = std::make_unique<Page1ContentView>(*m_process.models.page1, std::move(services));
        m_screen->resize(1400, 900);
        m_screen->show();
        if (!QTest::qWaitForWindowExposed(m_screen.get()))
            qFatal("the screen was not shown");
        // The earlier libraries, each its own entry, analysed and stored.
        Page1ViewModel &page1 = *m_process.models.page1;
        QHash<QString, QStringList> known;
        for (const QString &library : std::as_const(earlier))
            known.insert(library, {library});
        page1.addFolders().startAddMonitoringFolders(earlier, false, known);
        FCPLibraryStorageManager &store = FCPLibraryStorageManager::shared();
        const auto stored = [&] {
            if (page1.folderStates().isBulkAddingMonitoringFolders())
                return false;
            for (const QString &library : std::as_const(earlier))
                if (!store.libraryData(library))
                    return false;
            return true;
        };
        if (!QTest::qWaitFor(stored, 600000))
            qFatal("the earlier libraries were not analysed");
        settle();
        m_earlierFolders = MonitoredFoldersManager::shared().folders().size();
    }

    // The screen goes before the models; the process's wiring then lets
    // every store's waiting write end.
    ~Bench()
    {
        m_screen.reset();
        CrossAnalysisService::shared().waitForWrites();
        Page3SnapshotStorageManager::shared().flushNow();
        Page3SnapshotStorageManager::shared().waitForFileWork();
        AutoRelinkSnapshotStorageManager::shared().flushNow();
        AutoRelinkSnapshotStorageManager::shared().waitForFileWork();
        MonitoredFoldersManager::shared().waitForWrites();
    }

    Round run(int stopAfter)
    {
        Round round;
        MonitoredFoldersManager &folders = MonitoredFoldersManager::shared();
        LibrarySelectorView &selector = *m_screen->selector();
        Page1ViewModel &page1 = *m_process.models.page1;

        QElapsedTimer sinceTick;
        double *gapTarget = &round.searchStallMs;
        QTimer ticker;
        ticker.setInterval(10);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            *gapTarget = std::max(*gapTarget, double(sinceTick.nsecsElapsed()) / 1e6);
            sinceTick.restart();
        });

        bool stopClicked = false;
        QElapsedTimer sinceStart;
        QElapsedTimer sinceStop;
        bool alertClosed = false;
        // Once K libraries are registered: the stop button, then the alert's
        // "Stop" as soon as the alert shows.
        QMetaObject::Connection watch = QObject::connect(&folders, &MonitoredFoldersManager::foldersChanged, [&] {
            if (stopClicked || folders.folders().size() < m_earlierFolders + stopAfter)
                return;
            stopClicked = true;
            round.registeringMs = double(sinceStart.nsecsElapsed()) / 1e6;
            round.registeredAtStop = int(folders.folders().size() - m_earlierFolders);
            QTimer::singleShot(0, [&] { QTest::mouseClick(selector.stopButton(), Qt::LeftButton); });
            auto *poll = new QTimer(qApp);
            poll->setInterval(0);
            QObject::connect(poll, &QTimer::timeout, poll, [&, poll] {
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                if (!box || !box->isVisible())
                    return;
                for (QAbstractButton *button : box->buttons()) {
                    if (button->text() != QStringLiteral("Stop"))
                        continue;
                    poll->stop();
                    poll->deleteLater();
                    gapTarget = &round.stopStallMs;
                    sinceStop.start();
                    sinceTick.restart();
                    // The first turn of the loop after the click: the box's
                    // own loop has ended and the stop's synchronous part
                    // with it.
                    QTimer::singleShot(0, [&] {
                        round.alertClosedMs = double(sinceStop.nsecsElapsed()) / 1e6;
                        alertClosed = true;
                    });
                    QTest::mouseClick(button, Qt::LeftButton);
                    return;
                }
            });
            poll->start();
        });

        sinceTick.start();
        ticker.start();
        QTest::mouseClick(selector.quickScanButton(), Qt::LeftButton);
        auto *sheet = m_screen->window()->findChild<DriveSelectionSheet *>();
        if (!sheet || !QTest::qWaitFor([sheet] { return sheet->isVisible(); }, 5000))
            qFatal("no drive sheet");
        QTest::mouseClick(sheet->rowButton(0), Qt::LeftButton);
        sinceStart.start();
        QTest::mouseClick(sheet->startButton(), Qt::LeftButton);

        const auto emptied = [&] {
            return alertClosed && folders.folders().size() == m_earlierFolders
                   && selector.listModel().rowCount() == m_earlierFolders
                   && !page1.quickScan().isQuickScanActive();
        };
        if (!QTest::qWaitFor(emptied, 600000))
            qFatal("the stop did not empty the list (%lld folders, %d rows)", qlonglong(folders.folders().size()),
                   selector.listModel().rowCount());
        round.emptiedMs = double(sinceStop.nsecsElapsed()) / 1e6;
        if (qEnvironmentVariableIsSet("RC_BENCH_MARKS"))
            std::printf("  marks: stop clicked %.3f s, list empty %.3f s (monotonic)\n",
                        monotonicSeconds() - round.emptiedMs / 1e3, monotonicSeconds());
        ticker.stop();
        QObject::disconnect(watch);
        settle();
        return round;
    }

private:
    // The stop's and the search's own after-work end before the next round.
    void settle()
    {
        QElapsedTimer settle;
        settle.start();
        int idle = 0;
        while (idle < 10 && settle.elapsed() < 30000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            idle = QThreadPool::globalInstance()->activeThreadCount() == 0 ? idle + 1 : 0;
            QTest::qWait(10);
        }
        // The outcome alert of a search that ended before the stop.
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            box->done(0);
    }

    test::ProcessWiring m_process;
    QString m_drive;
    qsizetype m_earlierFolders = 0;
    std::unique_ptr<Page1ContentView> m_screen;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // RC_BENCH_ROUNDS: fewer rounds while looking at one.
    const int rounds = qEnvironmentVariableIsSet("RC_BENCH_ROUNDS")
                           ? std::max(1, qEnvironmentVariableIntValue("RC_BENCH_ROUNDS"))
                           : kRounds;
    QList<double> fewEmptied, manyEmptied, fewClosed, manyClosed, searchStall, stopStall, registering;
    {
        Bench bench;
        bench.run(kFewStop); // warm-up
        for (int round = 0; round < rounds; ++round) {
            const Round few = bench.run(kFewStop);
            const Round many = bench.run(kManyStop);
            fewEmptied.append(few.emptiedMs);
            fewClosed.append(few.alertClosedMs);
            manyEmptied.append(many.emptiedMs);
            manyClosed.append(many.alertClosedMs);
            searchStall.append(many.searchStallMs);
            stopStall.append(many.stopStallMs);
            registering.append(many.registeringMs);
            std::printf("  round %d: %d taken back in %.0f ms (alert %.0f ms), %d in %.0f ms (alert %.0f ms); "
                        "stalls: search %.0f ms, stop %.0f ms; %d registered %.0f ms after Start\n",
                        round + 1, few.registeredAtStop, few.emptiedMs, few.alertClosedMs, many.registeredAtStop,
                        many.emptiedMs, many.alertClosedMs, many.searchStallMs, many.stopStallMs,
                        many.registeredAtStop, many.registeringMs);
            std::fflush(stdout);
        }
    }
    using bench::median;
    const double perFew = median(fewEmptied) / kFewStop;
    const double perMany = median(manyEmptied) / kManyStop;
    std::printf("load average %s, %d rounds, a drive of %d libraries, medians:\n", qPrintable(bench::loadAverage()),
                rounds, kLibraries);
    std::printf("  stop after %3d: alert closed %8.1f ms, list empty %8.1f ms\n", kFewStop, median(fewClosed),
                median(fewEmptied));
    std::printf("  stop after %3d: alert closed %8.1f ms, list empty %8.1f ms\n", kManyStop, median(manyClosed),
                median(manyEmptied));
    std::printf("  per library taken back: %.2f ms against %.2f ms after %d: ratio %.2f (target: <= 1)\n", perMany,
                perFew, kFewStop, perMany / perFew);
    std::printf("  GUI thread, longest stall: while searching %.1f ms, while stopping %.1f ms (target: ~100 ms)\n",
                median(searchStall), median(stopStall));
    std::printf("  the search's walk and registration of %d libraries: %.0f ms after Start\n", kManyStop,
                median(registering));
    std::fflush(stdout);
    return 0;
}
