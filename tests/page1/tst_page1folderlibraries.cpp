// One monitored folder's section on page 1 over the real stores of a
// temporary environment: its three reload paths, the deferral while
// libraries are prewarmed or folders added in bulk, the coalesced reports,
// the render and cache check and the removal.

#include "page1/Page1Testing.h"
#include "pages/libraries/Page1FolderLibraries.h"
#include "pages/libraries/Page1FolderStates.h"
#include "pages/libraries/Page1Keyboard.h"
#include "pages/libraries/Page1ShownLibrary.h"
#include "support/GlobalPoolBlocker.h"

#include <QFutureInterface>
#include <QMutex>
#include <QSignalSpy>
#include <QTest>

using namespace rc;
using namespace rc::test;

namespace {

// A file-system read that the test holds until it says so.
struct Latch {
    QMutex mutex;
    QFutureInterface<void> gate;
    Latch() { gate.reportStarted(); }
    void wait() { gate.future().waitForFinished(); }
    void open() { gate.reportFinished(); }
};

} // namespace

class TestPage1FolderLibraries : public QObject
{
    Q_OBJECT

    std::unique_ptr<Page1Rig> m_rig;
    MonitoredFolder m_folder;
    int m_searches = 0;
    QAtomicInt m_measures = 0;
    FCPRenderStats m_measured{10, 20, 30, 40};
    std::shared_ptr<Latch> m_measureLatch;
    QList<QList<QString>> m_reports;
    int m_removals = 0;
    Page1FolderLibraries::RemovalAnswer m_answer;
    int m_asked = 0;
    QDateTime m_modified;

    QString library(const QString &name) const { return m_folder.resolvedURL.value_or(QString()) + "/" + name + ".fcpbundle"; }

    // With the rig's store, or another one.
    Page1FolderLibraries::Services services(FCPLibraryStorageManager *store = nullptr)
    {
        Page1FolderLibraries::Services s{*m_rig->model, *m_rig->manager, store ? *store : m_rig->store, m_rig->bus,
                                m_rig->preferences, m_rig->clock, &m_rig->tasks, nullptr, nullptr, {}, {}, {}, {}};
        s.discoverLibraries = [this](const QString &folder) {
            ++m_searches;
            QStringList found;
            for (const QString &name : QDir(folder).entryList({"*.fcpbundle"}, QDir::Dirs, QDir::Name))
                found.append(folder + "/" + name);
            return found;
        };
        s.renderStats = [this](const QString &) {
            if (auto latch = m_measureLatch)
                latch->wait();
            m_measures.ref();
            return m_measured;
        };
        s.modificationDate = [this](const QString &) { return m_modified; };
        s.askRemoval = [this](std::function<void(Page1FolderLibraries::RemovalAnswer)> answered) {
            ++m_asked;
            answered(m_answer);
        };
        return s;
    }

    std::unique_ptr<Page1FolderLibraries> makeSection(FCPLibraryStorageManager *store = nullptr)
    {
        return std::make_unique<Page1FolderLibraries>(
            m_folder, services(store), [this] { ++m_removals; },
            [this](const QList<QString> &urls, const QHash<QString, LibraryAnalysisState> &,
                   const QHash<QString, StoredLibraryData> &) { m_reports.append(urls); });
    }

    StoredLibraryData record(const QString &path, qint64 version, FCPRenderStats stats = {10, 20, 30, 40})
    {
        StoredLibraryData r = recordOf(path, {mediaFile("a.mov")}, {}, version);
        r.info.renderStats = stats;
        return r;
    }

    void loadStore(QHash<QString, StoredLibraryData> records)
    {
        for (auto it = records.cbegin(); it != records.cend(); ++it)
            m_rig->store.saveLibraryData(it.key(), it.value());
        // The read the saves started is over before the load is awaited: the
        // load is installed at once, and the saves wait for the merge that
        // follows it, as they do whenever another caller's load comes first.
        QThreadPool::globalInstance()->waitForDone();
        await(m_rig->store.loadAsync());
        QVERIFY(m_rig->store.hasLoadedFromDisk());
    }

private slots:
    void init()
    {
        m_rig = std::make_unique<Page1Rig>();
        m_rig->makeModel();
        const QString root = m_rig->env.root() + "/Watched/Shoots";
        QDir().mkpath(root);
        const auto added = await(m_rig->manager->addFolder(root, true));
        QVERIFY(added);
        QDir().mkpath(root + "/Day.fcpbundle");
        QDir().mkpath(root + "/Day 2.fcpbundle");
        QDir().mkpath(root + "/notes");
        m_folder = *added;
        m_searches = 0;
        m_measures = 0;
        m_measureLatch.reset();
        m_reports.clear();
        m_removals = 0;
        m_asked = 0;
        m_answer = {};
        m_modified = QDateTime(QDate(2026, 1, 1), QTime(10, 0), Qt::UTC);
    }
    void cleanup()
    {
        if (m_measureLatch)
            m_measureLatch->open();
        // The model's own work a test's section started ends while the
        // model is still there.
        for (int i = 0; i < 3; ++i) {
            QThreadPool::globalInstance()->waitForDone();
            drainEvents();
        }
        m_rig.reset();
    }

    // No copy in the model, no list in the manager: the folder is searched
    // on a worker, the list saved and reported, the records read.
    void fullReloadSearchesOffTheGuiThread()
    {
        loadStore({{library("Day"), record(library("Day"), 9)}, {library("Day 2"), record(library("Day 2"), 8)}});
        auto section = makeSection();
        QSignalSpy loaded(section.get(), &Page1FolderLibraries::statesLoaded);
        section->appear();
        // The search has not run on the caller's turn.
        QVERIFY(section->isSearching());
        QVERIFY(section->fileList().isEmpty());
        QVERIFY(reached(loaded, 1));
        QCOMPARE(m_searches, 1);
        // The order is the search's own.
        QList<QString> listed = section->fileList();
        std::sort(listed.begin(), listed.end());
        QList<QString> expected{library("Day"), library("Day 2")};
        std::sort(expected.begin(), expected.end());
        QCOMPARE(listed, expected);
        QCOMPARE(m_rig->manager->folderLibraries().value(m_folder.id), section->fileList());
        // The first report lists every library as loading.
        QVERIFY(!m_reports.isEmpty());
        QCOMPARE(m_reports.first(), section->fileList());
        // Version 9 is used as it stands; version 8 goes to the model's loading.
        QCOMPARE(section->analysisStates().value(library("Day")), LibraryAnalysisState::stored);
        QVERIFY(section->cachedStorageMap().contains(library("Day")));
        QVERIFY(!section->cachedStorageMap().contains(library("Day 2")));
        // An analysis that yields nothing leaves the row waiting to start,
        // not loading.
        QTRY_COMPARE(section->rowInputs(library("Day 2")).state, LibraryAnalysisState::notStarted);
    }

    // The manager's list is taken without a search; records still waiting
    // for the store's load count too.
    void managerListAndPendingRecords()
    {
        // A store of the section's own: the rig's may have finished a load
        // that the set-up started, whenever its worker got to it.
        FCPLibraryStorageManager store(m_rig->clock, m_rig->profiler);
        m_rig->manager->setLibraries(m_folder.id, {library("Day")});
        // Held, the read the save starts cannot end before the section looks.
        GlobalPoolBlocker blocker;
        store.saveLibraryData(library("Day"), record(library("Day"), 9)); // pending: not loaded yet
        QVERIFY(!store.hasLoadedFromDisk());
        auto section = makeSection(&store);
        QSignalSpy loaded(section.get(), &Page1FolderLibraries::statesLoaded);
        section->appear();
        QVERIFY(!section->isSearching());
        blocker.release();
        QVERIFY(reached(loaded, 1));
        QCOMPARE(m_searches, 0);
        QCOMPARE(section->analysisStates().value(library("Day")), LibraryAnalysisState::stored);
    }

    // The model holds the folder with every library ready: the section
    // restores it and starts nothing.
    void restoredFromTheModel()
    {
        Page1ViewModel &model = *m_rig->model;
        const QString day = library("Day");
        model.folderStates().setFolderFileLists({{m_folder.id, {day}}});
        model.folderStates().setFolderAnalysisStates({{m_folder.id, {{day, LibraryAnalysisState::completed}}}});
        model.folderStates().setFolderStorageData({{m_folder.id, {{day, record(day, 9)}}}});
        auto section = makeSection();
        section->appear();
        QCOMPARE(section->fileList(), QList<QString>{day});
        QCOMPARE(m_searches, 0);
        QVERIFY(m_reports.isEmpty());
        drainEvents();
        QVERIFY(m_reports.isEmpty());
        QCOMPARE(section->stateOf(day), LibraryAnalysisState::completed);

        // An empty model list counts as no copy.
        model.folderStates().setFolderFileLists({{m_folder.id, {}}});
        auto again = makeSection();
        QSignalSpy loaded(again.get(), &Page1FolderLibraries::statesLoaded);
        again->appear();
        QVERIFY(reached(loaded, 1));
        QCOMPARE(m_searches, 1);
    }

    void inaccessibleFolderIsNotSearched()
    {
        m_rig->manager->setLibraries(m_folder.id, {library("Day")});
        m_folder.isAccessible = false;
        auto section = makeSection();
        section->appear();
        drainEvents();
        QCOMPARE(section->fileList(), QList<QString>{library("Day")});
        QCOMPARE(m_searches, 0);
        QVERIFY(m_reports.isEmpty());
        QVERIFY(section->showsInaccessibleNotice());
        m_folder.isOffline = true;
        section->setFolder(m_folder);
        QVERIFY(!section->showsInaccessibleNotice());
        QVERIFY(section->rowInputs(library("Day")).isMissing);
    }

    void deferredWhilePrewarmingOrBulkAdding_data()
    {
        QTest::addColumn<bool>("prewarming");
        QTest::newRow("prewarming") << true;
        QTest::newRow("bulk adding") << false;
    }
    void deferredWhilePrewarmingOrBulkAdding()
    {
        QFETCH(bool, prewarming);
        Page1ViewModel &model = *m_rig->model;
        loadStore({{library("Day"), record(library("Day"), 9)}});
        m_rig->manager->setLibraries(m_folder.id, {library("Day")});
        m_folder.isExpanded = true;
        if (prewarming)
            model.folderStates().setPrewarmingFolderIds({m_folder.id});
        else
            model.folderStates().setIsBulkAddingMonitoringFolders(true);
        auto section = makeSection();
        QSignalSpy loaded(section.get(), &Page1FolderLibraries::statesLoaded);
        section->appear();
        QVERIFY(reached(loaded, 1));
        QCOMPARE(section->analysisStates().value(library("Day")), LibraryAnalysisState::loading);
        QVERIFY(!section->cachedStorageMap().contains(library("Day")));
        // The end of the prewarming or of the bulk addition resumes the loading.
        if (prewarming)
            model.folderStates().setPrewarmingFolderIds({});
        else
            model.folderStates().setIsBulkAddingMonitoringFolders(false);
        QVERIFY(reached(loaded, 2));
        QCOMPARE(section->analysisStates().value(library("Day")), LibraryAnalysisState::stored);
    }

    // Three storage updates 50 ms apart: one report, 0.12 s after the third.
    void storageUpdatesCoalesce()
    {
        const QString day = library("Day");
        Page1ViewModel &model = *m_rig->model;
        model.folderStates().setFolderFileLists({{m_folder.id, {day}}});
        model.folderStates().setFolderAnalysisStates({{m_folder.id, {{day, LibraryAnalysisState::completed}}}});
        model.folderStates().setFolderStorageData({{m_folder.id, {}}});
        auto section = makeSection();
        section->appear();
        drainEvents();
        m_reports.clear();
        for (int i = 0; i < 3; ++i) {
            StoredLibraryData update = record(day, 9);
            update.info.projectCount = i;
            emit m_rig->bus.storageUpdated(StorageUpdateEvent{day, update, StorageUpdateSource::manual});
            if (i < 2) {
                m_rig->clock.advance(std::chrono::milliseconds(50));
                drainEvents();
            }
        }
        // A path not in the list is ignored; a sibling sharing a prefix too.
        emit m_rig->bus.storageUpdated(
            StorageUpdateEvent{m_folder.resolvedURL.value() + "/Day.fcpbundle 2", record(day, 9), StorageUpdateSource::manual});
        m_rig->clock.advance(std::chrono::milliseconds(119));
        drainEvents();
        QVERIFY(m_reports.isEmpty());
        m_rig->clock.advance(std::chrono::milliseconds(1));
        drainEvents();
        QCOMPARE(m_reports.size(), 1);
        QCOMPARE(section->cachedStorageMap().value(day).info.projectCount, 2);
        QCOMPARE(section->analysisStates().value(day), LibraryAnalysisState::completed);
    }

    // Once per launch, expanded folders only; equal totals write nothing.
    void renderCheckOncePerLaunch_data()
    {
        QTest::addColumn<bool>("expanded");
        QTest::addColumn<FCPRenderStats>("measured");
        QTest::addColumn<int>("measures");
        QTest::addColumn<bool>("rewritten");
        QTest::newRow("collapsed: not measured") << false << FCPRenderStats{1, 1, 1, 1} << 0 << false;
        QTest::newRow("equal totals in another composition: nothing written")
            << true << FCPRenderStats{40, 30, 20, 10} << 1 << false;
        QTest::newRow("a new total: rewritten") << true << FCPRenderStats{11, 20, 30, 40} << 1 << true;
    }
    void renderCheckOncePerLaunch()
    {
        QFETCH(bool, expanded);
        QFETCH(FCPRenderStats, measured);
        QFETCH(int, measures);
        QFETCH(bool, rewritten);
        const QString day = library("Day");
        loadStore({{day, record(day, 9)}});
        m_rig->manager->setLibraries(m_folder.id, {day});
        m_folder.isExpanded = expanded;
        m_measured = measured;
        QSignalSpy updates(&m_rig->bus, &LibraryEventBus::storageUpdated);
        auto section = makeSection();
        QSignalSpy validated(section.get(), &Page1FolderLibraries::validationFinished);
        section->appear();
        if (expanded)
            QVERIFY(reached(validated, 1));
        drainEvents();
        QCOMPARE(int(m_measures), measures);
        QCOMPARE(updates.size(), rewritten ? 1 : 0);
        QCOMPARE(m_rig->store.libraryData(day)->info.renderStats == measured, rewritten);
        // A section made again in the same launch measures nothing.
        auto again = makeSection();
        again->appear();
        drainEvents();
        QCOMPARE(int(m_measures), measures);
    }

    // A record saved while the sizes were measured (an analysis, a relink)
    // survives: only its render statistics change, and the library keeps
    // its identity.
    void recordSavedDuringTheCheckSurvives()
    {
        const QString day = library("Day");
        const StoredLibraryData before = record(day, 9);
        loadStore({{day, before}});
        m_rig->manager->setLibraries(m_folder.id, {day});
        m_measured = FCPRenderStats{500, 0, 0, 0};
        m_measureLatch = std::make_shared<Latch>();
        auto section = makeSection();
        QSignalSpy validated(section.get(), &Page1FolderLibraries::validationFinished);
        section->appear();
        QTRY_VERIFY(section->isValidating());
        StoredLibraryData newer = before;
        newer.info.projectCount = 42;
        newer.validSymlinkCount = 7;
        m_rig->store.saveLibraryData(day, newer);
        m_measureLatch->open();
        QVERIFY(reached(validated, 1));
        const StoredLibraryData saved = *m_rig->store.libraryData(day);
        QCOMPARE(saved.info.renderStats, (FCPRenderStats{500, 0, 0, 0}));
        QCOMPARE(saved.info.projectCount, 42);
        QCOMPARE(saved.validSymlinkCount, std::optional<qint64>(7));
        QCOMPARE(saved.info.id, before.info.id);
    }

    void removal_data()
    {
        QTest::addColumn<bool>("remove");
        QTest::addColumn<bool>("dontAsk");
        QTest::addColumn<int>("removals");
        QTest::addColumn<bool>("asksNextTime");
        QTest::newRow("cancel: the box is ignored") << false << true << 0 << true;
        QTest::newRow("remove, asking again next time") << true << false << 1 << true;
        QTest::newRow("remove and do not ask again") << true << true << 1 << false;
    }
    void removal()
    {
        QFETCH(bool, remove);
        QFETCH(bool, dontAsk);
        QFETCH(int, removals);
        QFETCH(bool, asksNextTime);
        m_rig->preferences.setAskBeforeRemoveLibrary(true);
        m_answer = {remove, dontAsk};
        auto section = makeSection();
        section->confirmRemoval();
        QCOMPARE(m_asked, 1);
        QCOMPARE(m_removals, removals);
        QCOMPARE(m_rig->preferences.askBeforeRemoveLibrary(), asksNextTime);
        m_answer = {true, false};
        section->confirmRemoval();
        QCOMPARE(m_asked, asksNextTime ? 2 : 1);
        QCOMPARE(m_removals, removals + 1);
    }

    void tapSelectsReadyLibrariesOnly()
    {
        Page1ViewModel &model = *m_rig->model;
        const QString day = library("Day"), two = library("Day 2");
        model.folderStates().setFolderFileLists({{m_folder.id, {day, two}}});
        model.folderStates().setFolderAnalysisStates(
            {{m_folder.id, {{day, LibraryAnalysisState::stored}, {two, LibraryAnalysisState::completed}}}});
        model.folderStates().setFolderStorageData({{m_folder.id, {{day, record(day, 9)}, {two, record(two, 9)}}}});
        auto section = makeSection();
        section->appear();
        // The second library's analysis starts again after the restore.
        model.folderStates().setFolderAnalysisStates(
            {{m_folder.id, {{day, LibraryAnalysisState::stored}, {two, LibraryAnalysisState::analyzing}}}});
        section->handleLibraryTap(two);
        QVERIFY(!model.shownLibrary().selectedFileURL());
        QSignalSpy checked(section.get(), &Page1FolderLibraries::modificationCheckFinished);
        // The same whole second as stored: no new analysis.
        m_modified = QDateTime(QDate(2026, 1, 1), QTime(10, 0, 0, 900), Qt::UTC);
        section->handleLibraryTap(day);
        QCOMPARE(model.shownLibrary().selectedFileURL(), std::optional<QString>(day));
        QCOMPARE(model.shownLibrary().selectedLibrary()->url, day);
        QCOMPARE(model.keyboard().activeKeyboardSection(), FocusSection::library);
        QVERIFY(reached(checked, 1));
        QCOMPARE(checked.last().at(0).toBool(), false);
        // One second later: analysed again.
        m_modified = QDateTime(QDate(2026, 1, 1), QTime(10, 0, 1), Qt::UTC);
        section->handleLibraryTap(day);
        QVERIFY(reached(checked, 2));
        QCOMPARE(checked.last().at(0).toBool(), true);
    }
};

QTEST_GUILESS_MAIN(TestPage1FolderLibraries)
#include "tst_page1folderlibraries.moc"
