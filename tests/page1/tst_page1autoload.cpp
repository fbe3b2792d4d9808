// Bringing back the last library when the list shows, and the refresh after
// the render card deleted cache files.
#include "Page1Testing.h"

#include "pages/libraries/Page1AutoLoad.h"
#include "pages/libraries/Page1FolderStates.h"
#include "pages/libraries/Page1LinkMarks.h"
#include "pages/libraries/Page1RenderCache.h"
#include "pages/libraries/Page1ShownLibrary.h"
#include "support/GlobalPoolBlocker.h"

#include <QDir>
#include <QtTest>

using namespace rc;
using namespace rc::test;

class TestPage1AutoLoad : public QObject
{
    Q_OBJECT

    // A monitored folder holding the libraries, so that the auto-load runs.
    static QUuid watch(Page1Rig &rig, const QStringList &libraries)
    {
        const QString root = rig.folder(QStringLiteral("Watched"));
        const auto folder = await(rig.manager->addFolder(root, true));
        if (!folder)
            return {};
        rig.manager->setLibraries(folder->id, libraries);
        return folder->id;
    }

private slots:
    void aRecordInTheFoldersIsShownAtOnce()
    {
        Page1Rig rig;
        Page1ViewModel &model = rig.makeModel();
        const QString path = QStringLiteral("/L/A.fcpbundle");
        const QUuid folder = watch(rig, {path});
        StoredLibraryData record = recordOf(path, {mediaFile("a.mov")}, {linkTo("l.mov", "/x/l")});
        record.brokenSymlinkIds = QSet<QString>{QStringLiteral("not an id"),
                                                record.symbolicLinkFiles->first().id.toString()};
        model.folderStates().setFolderStorageData({{folder, {{path, record}}}});
        rig.preferences.setLastLibraryPath(path);

        model.autoLoad().autoLoadLastLibraryIfNeeded();

        QVERIFY(!model.autoLoad().autoLoadLastLibraryToken());
        QCOMPARE(model.shownLibrary().selectedFileURL(), std::optional<QString>(path));
        QCOMPARE(model.shownLibrary().selectedLibrary()->id, record.info.id);
        QCOMPARE(model.shownLibrary().lastHandledLibraryPath(), std::optional<QString>(path));
        QCOMPARE(namesOf(model.shownLibrary().originalFiles()), QStringList{"a.mov"});
        QCOMPARE(model.linkMarks().brokenSymlinkIds(), QSet<QUuid>{record.symbolicLinkFiles->first().id});
        QCOMPARE(rig.events.count(AnalyticsEvent::p1LibraryReanalyzed), 0);
    }

    void whatIsAlreadyShownIsLeftAlone_data()
    {
        QTest::addColumn<bool>("libraryShown");
        QTest::newRow("url and library") << true;
        QTest::newRow("url without library") << false;
    }
    void whatIsAlreadyShownIsLeftAlone()
    {
        QFETCH(bool, libraryShown);
        Page1Rig rig;
        Page1ViewModel &model = rig.makeModel();
        const QString path = QStringLiteral("/L/A.fcpbundle");
        watch(rig, {path});
        const StoredLibraryData record = recordOf(path, {mediaFile("a.mov")}, {});
        rig.store.saveLibraryData(path, record);
        rig.preferences.setLastLibraryPath(path);
        model.shownLibrary().setSelectedFileURL(path);
        if (libraryShown)
            model.shownLibrary().setSelectedLibrary(recordOf(path, {}, {}).info);
        model.autoLoad().autoLoadLastLibraryIfNeeded();
        QCOMPARE(model.shownLibrary().originalFiles().isEmpty(), libraryShown);
    }

    void onlyTheLatestLoadAppliesAndTheUsersChoiceWins_data()
    {
        QTest::addColumn<bool>("userChoseMeanwhile");
        QTest::newRow("two appearances") << false;
        QTest::newRow("user chose meanwhile") << true;
    }
    void onlyTheLatestLoadAppliesAndTheUsersChoiceWins()
    {
        QFETCH(bool, userChoseMeanwhile);
        Page1Rig rig;
        Page1ViewModel &model = rig.makeModel();
        const QString path = QStringLiteral("/L/A.fcpbundle");
        watch(rig, {path});
        rig.preferences.setLastLibraryPath(path);
        QSignalSpy finished(&model.autoLoad(), &Page1AutoLoad::autoLoadFinished);
        QSignalSpy selections(&model.shownLibrary(), &Page1ShownLibrary::selectedLibraryChanged);
        {
            // The store has not loaded: both loads wait for it.
            GlobalPoolBlocker blocker;
            model.autoLoad().autoLoadLastLibraryIfNeeded();
            const std::optional<QUuid> first = model.autoLoad().autoLoadLastLibraryToken();
            model.autoLoad().autoLoadLastLibraryIfNeeded();
            QVERIFY(first && model.autoLoad().autoLoadLastLibraryToken() != first);
            if (userChoseMeanwhile)
                model.shownLibrary().setSelectedFileURL(QStringLiteral("/L/Other.fcpbundle"));
            rig.store.saveLibraryData(path, recordOf(path, {mediaFile("a.mov")}, {}));
        }
        QVERIFY(reached(finished, 2));
        QCOMPARE(selections.size(), userChoseMeanwhile ? 0 : 1);
        QCOMPARE(model.shownLibrary().selectedFileURL(),
                 std::optional<QString>(userChoseMeanwhile ? QStringLiteral("/L/Other.fcpbundle") : path));
    }

    void theFallbackWithoutARecordOnlySelectsItsRow()
    {
        Page1Rig rig;
        Page1ViewModel &model = rig.makeModel();
        const QString first = QStringLiteral("/L/First.fcpbundle");
        watch(rig, {first, QStringLiteral("/L/Second.fcpbundle")});
        QCOMPARE(model.autoLoad().firstMonitoredLibraryURL(), std::optional<QString>(first));
        QSignalSpy finished(&model.autoLoad(), &Page1AutoLoad::autoLoadFinished);
        model.autoLoad().autoLoadLastLibraryIfNeeded();
        QVERIFY(reached(finished, 1));
        QCOMPARE(model.shownLibrary().selectedFileURL(), std::optional<QString>(first));
        QVERIFY(!model.shownLibrary().selectedLibrary());
    }

    void anOldRecordIsShownThenReanalysed_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("autoLoad");
        QTest::addColumn<int>("reanalyses");
        QTest::newRow("version 8") << 8 << true << 1;
        QTest::newRow("version 9") << 9 << true << 0;
        QTest::newRow("preference off") << 8 << false << 0;
    }
    void anOldRecordIsShownThenReanalysed()
    {
        QFETCH(int, version);
        QFETCH(bool, autoLoad);
        QFETCH(int, reanalyses);
        Page1Rig rig;
        Page1ViewModel &model = rig.makeModel();
        const QString path = QStringLiteral("/L/A.fcpbundle");
        watch(rig, {path});
        rig.store.saveLibraryData(path, recordOf(path, {mediaFile("a.mov")}, {}, version));
        rig.preferences.setLastLibraryPath(path);
        rig.preferences.setAutoLoadLastLibrary(autoLoad);
        model.autoLoad().autoLoadLastLibraryIfNeeded();
        QCOMPARE(model.shownLibrary().selectedLibrary().has_value(), autoLoad);
        QCOMPARE(int(rig.events.count(AnalyticsEvent::p1LibraryReanalyzed)), reanalyses);
    }

    void aCacheDeletionZeroesEveryRenderStatistic()
    {
        Page1Rig rig;
        Page1ViewModel &model = rig.makeModel();
        const QString path = QStringLiteral("/L/A.fcpbundle");
        StoredLibraryData record = recordOf(path, {mediaFile("a.mov")}, {});
        record.info.totalSizeBytes = 5000;
        record.info.renderStats = FCPRenderStats{1, 2, 3, 4};
        for (int i = 0; i < 3; ++i) {
            FCPEvent event;
            event.id = QUuid::createUuid();
            event.name = QStringLiteral("Event %1").arg(i);
            event.renderStats = FCPRenderStats{10, 20, 30, 40};
            record.info.events.append(event);
        }
        rig.store.saveLibraryData(path, record);
        const QUuid one = QUuid::createUuid(), two = QUuid::createUuid(), other = QUuid::createUuid();
        model.folderStates().setFolderFileLists(
            {{one, {path}}, {two, {path}}, {other, {QStringLiteral("/L/B.fcpbundle")}}});
        model.folderStates().setFolderStorageData({{one, {{path, record}}}, {two, {{path, record}}}, {other, {}}});
        model.shownLibrary().setSelectedLibrary(record.info);
        QSignalSpy announced(&rig.bus, &LibraryEventBus::storageUpdated);

        model.renderCache().handleRenderCacheDeleted(path);

        const FCPLibraryInfo shown = *model.shownLibrary().selectedLibrary();
        const StoredLibraryData saved = *rig.store.libraryData(path);
        for (const FCPLibraryInfo &info : {shown, saved.info, model.folderStates().folderStorageData()[one][path].info,
                                           model.folderStates().folderStorageData()[two][path].info}) {
            QVERIFY(info.id != record.info.id);
            QCOMPARE(info.renderStats.renderFilesBytes + info.renderStats.proxyMediaBytes, 0);
            QCOMPARE(info.totalSizeBytes, 5000);
            QCOMPARE(info.events.size(), 3);
            for (int i = 0; i < 3; ++i) {
                QVERIFY(info.events[i].id != record.info.events[i].id);
                QCOMPARE(info.events[i].name, record.info.events[i].name);
                QCOMPARE(info.events[i].renderStats.analysisFilesBytes, 0);
            }
        }
        QCOMPARE(saved.storedAt, record.storedAt);
        QCOMPARE(announced.size(), 1);
        QCOMPARE(rig.events, (QList<AnalyticsEvent>{AnalyticsEvent::p1CacheDeleted,
                                                    AnalyticsEvent::p1LibraryReanalyzed}));
    }

    // The card's deletion may end after the page showed another library
    // ("A 2" beside it): the deleted library's record says so, and the one
    // shown keeps its figures and is not analysed again for it.
    void aCacheDeletionEndingAfterTheSelectionMovedKeepsToItsLibrary()
    {
        Page1Rig rig;
        Page1ViewModel &model = rig.makeModel();
        const QString deleted = QStringLiteral("/L/A.fcpbundle");
        const QString shown = QStringLiteral("/L/A 2.fcpbundle");
        for (const QString &path : {deleted, shown}) {
            StoredLibraryData record = recordOf(path, {mediaFile("a.mov")}, {});
            record.info.renderStats = FCPRenderStats{1, 2, 3, 4};
            rig.store.saveLibraryData(path, record);
        }
        const QUuid folder = QUuid::createUuid();
        model.folderStates().setFolderFileLists({{folder, {deleted, shown}}});
        model.folderStates().setFolderStorageData(
            {{folder, {{deleted, *rig.store.libraryData(deleted)}, {shown, *rig.store.libraryData(shown)}}}});
        const FCPLibraryInfo before = rig.store.libraryData(shown)->info;
        model.shownLibrary().setSelectedLibrary(before);

        model.renderCache().handleRenderCacheDeleted(deleted);

        QCOMPARE(model.shownLibrary().selectedLibrary()->id, before.id);
        QCOMPARE(model.shownLibrary().selectedLibrary()->renderStats.renderFilesBytes, 1);
        QCOMPARE(rig.store.libraryData(shown)->info.renderStats.renderFilesBytes, 1);
        QCOMPARE(model.folderStates().folderStorageData()[folder][shown].info.renderStats.renderFilesBytes, 1);
        QCOMPARE(rig.store.libraryData(deleted)->info.renderStats.renderFilesBytes, 0);
        QCOMPARE(model.folderStates().folderStorageData()[folder][deleted].info.renderStats.proxyMediaBytes, 0);
        QCOMPARE(rig.events, QList<AnalyticsEvent>{AnalyticsEvent::p1CacheDeleted});
    }
};

QTEST_GUILESS_MAIN(TestPage1AutoLoad)
#include "tst_page1autoload.moc"
