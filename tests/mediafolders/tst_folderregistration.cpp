#include "core/StandardizedPath.h"
#include "mediafolders/FolderLookups.h"
#include "mediafolders/FolderRemoval.h"
#include "platform/BookmarkData.h"

#include "RegistryTesting.h"
#include "support/GlobalPoolBlocker.h"
#include "support/LogCapture.h"

#include <QtTest>

using namespace rc;
using namespace rc::test;

using namespace std::chrono_literals;

class FolderRegistrationTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<RegistryTestRun> m_run;

    MediaFoldersManager &registry() { return m_run->registry(); }
    void advance(std::chrono::milliseconds by) { m_run->advance(by); }
    // What a scan of the folder would have stored.
    void storeAnalysesUnder(const QString &folder, const QString &file)
    {
        m_run->rig.stores().folderAnalyses.saveAnalysis(folder, m_run->clock.now(), FolderAnalysisResult{});
        m_run->rig.stores().fileAnalyses.saveAnalysis(folder + u'/' + file, m_run->clock.now(), FolderAnalysisResult{});
    }

private slots:
    void init() { m_run = std::make_unique<RegistryTestRun>(); }
    void cleanup() { m_run.reset(); }

    // ---- adding ------------------------------------------------------------------------------

    void anAddedFolderIsRegisteredBookmarkedSavedAndQueued()
    {
        registry().setFolders({folderValue(QStringLiteral("/first"))});
        const QString path = m_run->env.makeFolder(QStringLiteral("Shoot"), {QStringLiteral("a.mov")});
        const MediaFolder added = m_run->add(path);
        QCOMPARE(registry().folderList().size(), 2);
        const MediaFolder &last = registry().folderList().last();
        QCOMPARE(last.id, added.id);
        QCOMPARE(last.resolvedURL, std::optional(path));
        QCOMPARE(last.lastKnownPath, std::optional(path));
        QCOMPARE(last.lastKnownVolumeName, std::optional(QStringLiteral("Media")));
        QVERIFY(!last.bookmarkData.isEmpty());
        QCOMPARE(*platform::bookmarkRecordedPath(last.bookmarkData), path);
        QVERIFY(last.isAccessible);
        QVERIFY(!last.isBookmarkPending);
        QCOMPARE(last.loadState, FolderLoadState::registered);
        QCOMPARE(last.volumeKey, QStringLiteral("__internal__"));
        QCOMPARE(last.addedAt, m_run->clock.now());
        QCOMPARE(m_run->rig.scanning.enqueued, (QList<std::pair<QUuid, QString>>{{added.id, path}}));
        advance(500ms);
        QCOMPARE(readJsonDocument(m_run->env.storageFile(QStringLiteral("media_folders.json")))
                     .object()
                     .value(QStringLiteral("folders"))
                     .toArray()
                     .size(),
                 2);
        QCOMPARE(readJsonDocument(m_run->env.storageFile(QStringLiteral("media_folder_analysis_checkpoint.json")))
                     .array()
                     .size(),
                 2);
    }

    // A folder added at start-up, before the stored list has been read,
    // joins that list: neither the registry nor "media_folders.json" ever
    // holds it alone.
    void aFolderAddedBeforeTheListIsReadJoinsTheStoredList_data()
    {
        QTest::addColumn<bool>("restoreDuringTheAdd");
        QTest::newRow("restored after the add") << false;
        QTest::newRow("restored while the add runs") << true;
    }
    void aFolderAddedBeforeTheListIsReadJoinsTheStoredList()
    {
        QFETCH(bool, restoreDuringTheAdd);
        const QString stored = m_run->env.makeFolder(QStringLiteral("Event"));
        const QString added = m_run->env.makeFolder(QStringLiteral("Event 2"));
        const MediaFolder first = m_run->add(stored);
        m_run->rig.restart();
        QCOMPARE(m_run->listedPaths(), QStringList{stored});

        QCoro::Task<std::expected<MediaFolder, MediaFolderError>> adding = registry().addFolder(added);
        if (restoreDuringTheAdd) {
            QCoro::Task<> restoring = registry().restoreLightweight();
            await(std::move(restoring));
        }
        const auto second = await(std::move(adding));
        QVERIFY(second);
        QCOMPARE(m_run->listedPaths(), QStringList{stored});
        advance(500ms); // the registration's save
        QCOMPARE(m_run->listedPaths(), (QStringList{stored, added}));
        if (!restoreDuringTheAdd)
            await(registry().restoreLightweight());
        QList<QUuid> ids;
        for (const MediaFolder &folder : registry().folderList())
            ids.append(folder.id);
        QCOMPARE(ids, (QList<QUuid>{first.id, second->id}));
        advance(500ms);
        m_run->rig.restart();
        QCOMPARE(m_run->listedPaths(), (QStringList{stored, added}));
    }

    void aFolderIsRegisteredOnceUnderAnyOfItsNames_data()
    {
        QTest::addColumn<QString>("other"); // relative to the Media volume
        QTest::addColumn<bool>("refused");
        QTest::newRow("the same path") << QStringLiteral("Shoot") << true;
        QTest::newRow("with a trailing slash") << QStringLiteral("Shoot/") << true;
        QTest::newRow("through ..") << QStringLiteral("Shoot/Day/../") << true;
        QTest::newRow("through a symbolic link") << QStringLiteral("Link") << true;
        QTest::newRow("a sibling sharing a prefix") << QStringLiteral("Shoot 2") << false;
        QTest::newRow("a folder inside it") << QStringLiteral("Shoot/Day") << false;
    }
    void aFolderIsRegisteredOnceUnderAnyOfItsNames()
    {
        QFETCH(QString, other);
        QFETCH(bool, refused);
        const QString shoot = m_run->env.makeFolder(QStringLiteral("Shoot"));
        m_run->env.makeFolder(QStringLiteral("Shoot/Day"));
        m_run->env.makeFolder(QStringLiteral("Shoot 2"));
        QVERIFY(QFile::link(shoot, m_run->env.media() + QStringLiteral("/Link")));
        m_run->add(shoot);
        const auto second = await(registry().addFolder(m_run->env.media() + u'/' + other));
        QCOMPARE(!second.has_value(), refused);
        if (refused) {
            QCOMPARE(second.error(), MediaFolderError::alreadyExists);
            QCOMPARE(registry().folderList().size(), 1);
            QCOMPARE(m_run->rig.scanning.enqueued.size(), 1);
        } else {
            QCOMPARE(second->resolvedURL, std::optional(standardizedPath(m_run->env.media() + u'/' + other)));
        }
    }

    void aTwinWithoutAResolvedPathIsNoDuplicate()
    {
        const QString shoot = m_run->env.makeFolder(QStringLiteral("Shoot"));
        MediaFolder offline = folderValue(shoot);
        offline.resolvedURL.reset();
        registry().setFolders({offline});
        QVERIFY(await(registry().addFolder(shoot)));
    }

    void aFolderWithoutABookmarkIsNotRegistered()
    {
        await(registry().loadFolders()); // its own revision
        const quint64 revision = registry().stateRevision();
        const auto added = await(registry().addFolder(m_run->env.media() + QStringLiteral("/Missing")));
        QVERIFY(!added);
        QCOMPARE(added.error(), MediaFolderError::bookmarkCreationFailed);
        QVERIFY(registry().folderList().isEmpty());
        QVERIFY(m_run->rig.scanning.enqueued.isEmpty());
        QCOMPARE(registry().stateRevision(), revision);
        advance(1s);
        QVERIFY(!QFile::exists(m_run->env.storageFile(QStringLiteral("media_folders.json"))));
    }

    void aFolderRemovedWhileItsBookmarkIsMadeStaysRemoved()
    {
        const QString path = m_run->env.makeFolder(QStringLiteral("Shoot"));
        await(m_run->rig.stores().folderAnalyses.loadAsync());
        await(m_run->rig.stores().fileAnalyses.loadAsync());
        const QUuid id = QUuid::createUuid();
        QCoro::Task<std::expected<MediaFolder, MediaFolderError>> registering;
        {
            GlobalPoolBlocker blocker; // the bookmark waits
            registering = registry().registerFolder(id, path, false);
            QCOMPARE(registry().folderList().size(), 1);
            registry().removeFolder(id);
        }
        const auto registered = await(std::move(registering));
        QVERIFY(registered);
        QVERIFY(registry().folderList().isEmpty());
        QCOMPARE(m_run->rig.scanning.enqueued.size(), 1); // still handed to the queue
    }

    void aRegistrationWhileScansRunDefersItsSave()
    {
        const QString list = m_run->env.storageFile(QStringLiteral("media_folders.json"));
        m_run->rig.scanning.scanTasksRunning = true;
        m_run->add(m_run->env.makeFolder(QStringLiteral("Shoot")));
        advance(500ms);
        QVERIFY(!QFile::exists(list)); // not the 500 ms save
        m_run->rig.scanning.scanTasksRunning = false;
        advance(7999ms);
        QVERIFY(!QFile::exists(list));
        advance(1ms);
        QVERIFY(QFile::exists(list)); // 8 s, then the 500 ms save
    }

    // ---- stored analyses of nested folders ----------------------------------------------

    void addingAParentKeepsWhatItsRegisteredChildStored()
    {
        const QString a = m_run->env.makeFolder(QStringLiteral("A"));
        const QString b = m_run->env.makeFolder(QStringLiteral("A/B"));
        const QString c = m_run->env.makeFolder(QStringLiteral("A/C"));
        m_run->add(b);
        storeAnalysesUnder(b, QStringLiteral("x.mov"));
        storeAnalysesUnder(c, QStringLiteral("y.mov"));
        storeAnalysesUnder(a + QStringLiteral("/B2"), QStringLiteral("z.mov")); // B's sibling sharing a prefix
        m_run->add(a);
        QCOMPARE(m_run->storedFolderAnalyses(), QStringList{b});
        QCOMPARE(m_run->storedFileAnalyses(), QStringList{b + QStringLiteral("/x.mov")});
    }

    void addingAChildOfARegisteredFolderPurgesNothing()
    {
        const QString a = m_run->env.makeFolder(QStringLiteral("A"));
        const QString d = m_run->env.makeFolder(QStringLiteral("A/D"));
        m_run->add(a);
        storeAnalysesUnder(d, QStringLiteral("x.mov"));
        m_run->add(d);
        QCOMPARE(m_run->storedFolderAnalyses(), QStringList{d});
        QCOMPARE(m_run->storedFileAnalyses(), QStringList{d + QStringLiteral("/x.mov")});
    }

    void aFolderOfItsOwnIsClearedWhenAdded()
    {
        const QString a = m_run->env.makeFolder(QStringLiteral("A"));
        storeAnalysesUnder(a, QStringLiteral("x.mov"));
        m_run->add(a);
        QVERIFY(m_run->storedFolderAnalyses().isEmpty());
        QVERIFY(m_run->storedFileAnalyses().isEmpty());
    }

    // ---- a removal and a registration of the same folder -----------------------------------

    void aRegistrationWaitsUntilThePurgeOfItsFolderHasEnded()
    {
        const QString shoot = m_run->env.makeFolder(QStringLiteral("Shoot"));
        const QString sibling = m_run->env.makeFolder(QStringLiteral("Shoot 2"));
        const MediaFolder old = m_run->add(shoot);
        m_run->rig.usage.slowClearing = &m_run->clock;
        registry().removeFolder(old.id);
        // The purge counts from its scheduling on.
        QVERIFY(registry().removal().hasPurgeOverlapping(shoot));
        QTRY_VERIFY(m_run->rig.usage.clearingStarted); // it waits in its last step

        const QUuid again = QUuid::createUuid();
        auto registering = registry().registerFolder(again, shoot, false);
        QVERIFY(!firstFolderWithId(registry().folderList(), again)); // held back
        // A sibling sharing a prefix is not held back.
        const QUuid beside = QUuid::createUuid();
        auto besideRegistering = registry().registerFolder(beside, sibling, false);
        QVERIFY(firstFolderWithId(registry().folderList(), beside));

        m_run->clock.advance(1s); // the purge ends
        QVERIFY(await(std::move(registering)));
        QVERIFY(await(std::move(besideRegistering)));
        QCOMPARE(m_run->rig.usage.usageCleared, QList<QUuid>{old.id});
        QVERIFY(firstFolderWithId(registry().folderList(), again));
        // What the new registration's scan stores now is not purged later.
        storeAnalysesUnder(shoot, QStringLiteral("a.mov"));
        m_run->rig.settle();
        QCOMPARE(m_run->storedFolderAnalyses(), QStringList{shoot});
    }

    // ---- refreshing ---------------------------------------------------------------------------

    void aRefreshKeepsIdAndPlaceAndStartsOver()
    {
        const QString a = m_run->env.makeFolder(QStringLiteral("A"));
        const MediaFolder first = m_run->add(a);
        m_run->add(m_run->env.makeFolder(QStringLiteral("B")));
        registry().updateFolder(first.id, [&a](MediaFolder &f) {
            f.subfolders.append(subfolder(a, QStringLiteral("Day"), {QStringLiteral("x.mov")}));
            f.loadState = FolderLoadState::complete;
        });
        m_run->clock.advance(1h);
        const auto refreshed = await(registry().refreshFolder(first.id));
        QVERIFY(refreshed);
        const MediaFolder &again = registry().folderList().at(0);
        QCOMPARE(again.id, first.id);
        QCOMPARE(again.addedAt, m_run->clock.now());
        QVERIFY(again.subfolders.isEmpty());
        QVERIFY(!again.bookmarkData.isEmpty());
        QCOMPARE(again.loadState, FolderLoadState::registered);
        QCOMPARE(m_run->rig.scanning.enqueued.last().first, first.id);
    }

    void aRefreshOfWhatIsNotThereFails_data()
    {
        QTest::addColumn<bool>("registered");
        QTest::addColumn<MediaFolderError>("error");
        QTest::newRow("no folder with the id") << false << MediaFolderError::notFound;
        QTest::newRow("a folder without a resolved path") << true << MediaFolderError::bookmarkCreationFailed;
    }
    void aRefreshOfWhatIsNotThereFails()
    {
        QFETCH(bool, registered);
        QFETCH(MediaFolderError, error);
        MediaFolder offline = folderValue(QStringLiteral("/gone"));
        offline.resolvedURL.reset();
        if (registered)
            registry().setFolders({offline});
        const auto refreshed = await(registry().refreshFolder(offline.id));
        QVERIFY(!refreshed);
        QCOMPARE(refreshed.error(), error);
        QCOMPARE(registry().folderList().size(), registered ? 1 : 0);
        QCOMPARE(registry().folderSaveGeneration(offline.id), quint64(0)); // nothing was removed
    }

    // ---- pausing ----------------------------------------------------------------------------

    void aPauseReasonIsReplacedAndClearedWithTheFolder()
    {
        const MediaFolder folder = m_run->add(m_run->env.makeFolder(QStringLiteral("A")));
        registry().addPauseReason(folder.id, QStringLiteral("first"));
        registry().addPauseReason(folder.id, QStringLiteral("폴더 삭제 확인 대기 중"));
        QCOMPARE(registry().pauseReasons().value(folder.id), QStringLiteral("폴더 삭제 확인 대기 중"));
        QVERIFY(registry().pausedTasks().contains(folder.id));
        registry().removeFolder(folder.id);
        QVERIFY(registry().pausedTasks().isEmpty());
        QVERIFY(registry().pauseReasons().isEmpty());
    }
};

QTEST_GUILESS_MAIN(FolderRegistrationTest)
#include "tst_folderregistration.moc"
