// The start-up after an operation was cut off, through the process's page
// models: the files the recovery left at their new places take every
// library's stored record there, and the window says in one line what was
// finished; a start with nothing to finish says nothing. One process of its
// own: the page models sit on the process-wide stores.

#include "core/PathNormalizer.h"
#include "core/VolumeEventService.h"
#include "fileops/FileOperationJournal.h"
#include "fileops/JournalRecovery.h"
#include "fileops/LinkedLibrariesFixture.h"
#include "core/PathNormalizer.h"
#include "mediafolders/MediaFolderListStore.h"
#include "mediafolders/MediaFolderStructureStorageManager.h"
#include "mediafolders/MediaFoldersManager.h"
#include "pages/management/Page3DestinationFolders.h"
#include "pages/mediafolders/Page2Refresh.h"
#include "pages/mediafolders/Page2ViewModel.h"
#include "pages/management/Page3Reanalysis.h"
#include "pages/management/Page3RelinkFollowUp.h"
#include "pages/management/Page3ViewModel.h"
#include "platform/MountMonitor.h"
#include "platform/SymbolicLink.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/FolderAnalysisStorageManager.h"
#include "support/FakeMountTable.h"
#include "support/FakeVolumeInfo.h"
#include "usage/FileDuplicationTracker.h"
#include "usage/GlobalFileUsageManager.h"
#include "wiring/ApplicationPageModels.h"
#include "wiring/ApplicationServices.h"
#include "wiring/StartupRecovery.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QWidget>

#include <qcoro/qcorotask.h>

using namespace rc;
using rc::test::LinkedLibrariesFixture;

namespace {

// A copy of a plan outlives this process's journal as a dead one's does.
void leaveJournal(const QString &operation, const QList<JournalEntry> &entries)
{
    const auto journal = FileOperationJournal::open(operation, entries);
    QVERIFY(journal);
    const QString copy = FileOperationJournal::folderPath() + u'/' +
                         QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".json");
    QVERIFY(QFile::copy(journal->path(), copy));
    journal->close();
}

// What a process killed while it embedded Lib1's solo leaves: the copy in
// the link's place, and its journal.
void leaveACutOffEmbed(const LinkedLibrariesFixture &fixture)
{
    const FCPMediaFile solo = fixture.link(QStringLiteral("Lib1"), QStringLiteral("solo.mov"));
    JournalEntry entry;
    entry.kind = JournalEntry::Kind::embed;
    entry.source = *solo.symlinkTarget;
    entry.destination = solo.url;
    entry.temporary = solo.url + QStringLiteral(".embed_tmp");
    leaveJournal(QStringLiteral("embed"), {entry});
    QVERIFY(QFile::remove(solo.url));
    QVERIFY(QFile::copy(entry.source, solo.url));
}

// The destination of a move, as page 3 keeps it.
void addExternalDestination(const ApplicationPageModels &models, const QString &folder)
{
    Page3ExternalDestination destination;
    destination.id = QUuid::createUuid();
    destination.name = QFileInfo(folder).fileName();
    destination.url = folder;
    destination.lastKnownPath = folder;
    models.page3->destinationFolders().setExternalDestinations({destination});
}

// What a process killed while it moved clip1 leaves: the file whole at the
// destination, its source gone, Lib1's and Lib2's links still on the old
// place, and its journal.
void leaveACutOffMove(const LinkedLibrariesFixture &fixture)
{
    JournalEntry entry;
    entry.source = fixture.media + QStringLiteral("/clip1.mov");
    entry.destination = fixture.destination + QStringLiteral("/clip1.mov");
    entry.removesSource = true;
    for (const QString &library : {QStringLiteral("Lib1"), QStringLiteral("Lib2")}) {
        const FCPMediaFile link = fixture.link(library, QStringLiteral("clip1.mov"));
        entry.links.append({link.url, *link.symlinkTarget});
    }
    leaveJournal(QStringLiteral("externalMove"), {entry});
    QVERIFY(QFile::rename(entry.source, entry.destination));
}

// The links of each library whose stored record names another place than
// the one the link leads to on disk.
QStringList recordsNotWhereTheirLinksLead(const LinkedLibrariesFixture &fixture)
{
    QStringList wrong;
    for (const LinkedLibrariesFixture::Library &library : fixture.libraries) {
        const std::optional<StoredLibraryData> record = FCPLibraryStorageManager::shared().libraryData(library.path);
        if (!record || !record->symbolicLinkFiles) {
            wrong.append(library.path + QStringLiteral(": no record"));
            continue;
        }
        for (const FCPMediaFile &link : *record->symbolicLinkFiles) {
            const auto text = platform::symbolicLinkDestination(link.url);
            const QString recorded = resolveSymlinkDestinationPath(link.symlinkTarget.value_or(QString()), link.url);
            if (!text || recorded != resolveSymlinkDestinationPath(*text, link.url))
                wrong.append(link.url + QStringLiteral(" records ") + recorded);
        }
    }
    return wrong;
}

// Whether the media folder's stored tree, as its file on the disk holds it
// now, names the file; nothing when the folder or its file is not there.
std::optional<bool> storedTreeNames(const QString &folder, const QString &file)
{
    for (const MediaFolder &registered : MediaFoldersManager::shared().folders()) {
        if (registered.lastKnownPath != folder && registered.resolvedURL != folder)
            continue;
        QFile stored(MediaFolderStructureStorageManager::shared().structureFilePath(registered.id));
        if (!stored.open(QIODevice::ReadOnly))
            return std::nullopt;
        return stored.readAll().contains(file.toUtf8());
    }
    return std::nullopt;
}

// The media folder's file count as the list's file on the disk holds it now.
std::optional<qint64> storedFileCount(const QString &folder)
{
    const MediaFolderListStore::ReadResult read =
        MediaFolderListStore::readFolderList(MediaFoldersManager::shared().listStore().listPath());
    for (const MediaFolder &stored : read.folders)
        if (stored.lastKnownPath == folder)
            return stored.cachedTotalFileCount;
    return std::nullopt;
}

// The id of the registered media folder at `folder`; null when none is.
QUuid folderIdOf(const QString &folder)
{
    for (const MediaFolder &registered : MediaFoldersManager::shared().folders())
        if (registered.lastKnownPath == folder || registered.resolvedURL == folder)
            return registered.id;
    return {};
}

// The places the duplicate tracker knows below `folder`.
QStringList placesUnder(const QString &folder)
{
    QStringList places;
    const QHash<QString, FileDuplicationInfo> all = FileDuplicationTracker::shared().duplications();
    for (const FileDuplicationInfo &record : all)
        for (const FileLocation &place : record.locations)
            if (place.absolutePath.startsWith(folder))
                places.append(place.absolutePath);
    return places;
}

} // namespace

class TestStartupRecovery : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::TestEnvironment> m_env;
    std::unique_ptr<test::FakeVolumeInfo> m_volumes;

private slots:
    void initTestCase()
    {
        m_env = std::make_unique<test::TestEnvironment>();
        m_volumes = std::make_unique<test::FakeVolumeInfo>(m_env->volumesFolder());
        m_volumes->setVolume("/", "Macintosh HD");
        m_volumes->install();
        QVERIFY(QDir().mkpath(m_env->storageFolder()));
        installApplicationServices();
    }
    void cleanupTestCase()
    {
        QThreadPool::globalInstance()->waitForDone();
        QTRY_COMPARE(GlobalFileUsageManager::shared().backgroundTaskCount(), 0);
        MediaFoldersManager::shared().waitForPendingWrites();
        FolderAnalysisStorageManager::shared().waitForBackgroundWork();
        FCPLibraryStorageManager::shared().waitForWrites();
        FileDuplicationTracker::shared().waitForPendingWrites();
    }

    // Nothing was cut off: no notice, nothing to follow up.
    void aStartWithNothingToFinishSaysNothing()
    {
        const ApplicationPageModels models = applicationPageModels();
        const JournalRecovery::Result recovery = JournalRecovery::recover(QCoro::waitFor(knownJournalPlaces(models)));
        QCOMPARE(recovery.journals, 0);
        QWidget window;
        window.show();
        QCOMPARE(followUpStartupRecovery(models, recovery, &window), nullptr);
        QVERIFY(window.findChildren<QMessageBox *>().isEmpty());
    }

    // A move cut off after its first file: the recovery turned Lib1's and
    // Lib2's links to the moved file; their records follow, and the window
    // says what was finished.
    void theStartAfterACutOffMoveTakesTheRecordsWhereTheLinksLead()
    {
        const LinkedLibrariesFixture fixture(*m_env);
        m_volumes->setVolume(fixture.volumeA, QStringLiteral("A"));
        m_volumes->setVolume(fixture.volumeB, QStringLiteral("B"));
        FCPLibraryStorageManager::shared().replaceAllLibraryData(fixture.records());
        leaveACutOffMove(fixture);

        // As the runner does it: the places Reelcask knows, the disk, then
        // the records once the page models and the window are up.
        const ApplicationPageModels models = applicationPageModels();
        models.page3->relinkFollowUp().setLibraryFollowUpReadiness([] { return true; });
        addExternalDestination(models, fixture.destination);
        const JournalRecovery::Result recovery = JournalRecovery::recover(QCoro::waitFor(knownJournalPlaces(models)));
        QCOMPARE(recovery.journals, 1);
        const QString moved = fixture.destination + QStringLiteral("/clip1.mov");
        QCOMPARE(*platform::symbolicLinkDestination(fixture.link(QStringLiteral("Lib2"), QStringLiteral("clip1.mov")).url),
                 moved);
        QVERIFY(!recordsNotWhereTheirLinksLead(fixture).isEmpty()); // the disk moved on before the records
        // The journal waits for the records.
        QCOMPARE(QDir(FileOperationJournal::folderPath()).entryList(QDir::Files).size(), 1);
        QWidget window;
        window.show();
        bool settled = false;
        QMessageBox *notice = followUpStartupRecovery(models, recovery, &window, [&settled] { settled = true; });

        QVERIFY(notice);
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->parentWidget(), &window);
        QVERIFY(!recovery.line.isEmpty());
        QCOMPARE(notice->text(), recovery.line);
        QTRY_VERIFY_WITH_TIMEOUT(settled, 10000);
        QCOMPARE(recordsNotWhereTheirLinksLead(fixture), QStringList());
        QCOMPARE(FCPLibraryStorageManager::shared().libraryData(fixture.library(QStringLiteral("Lib1")).path)
                     ->symbolicLinkFiles->first().symlinkTarget,
                 moved);
        QCOMPARE(QDir(FileOperationJournal::folderPath()).entryList(QDir::Files), QStringList());
    }

    // An embed cut off once Lib1's copy of solo had taken its link's place:
    // Lib1 is analysed again, and its record has solo as an original.
    void theStartAfterACutOffEmbedAnalysesTheLibraryAgain()
    {
        test::TestEnvironment here;
        const LinkedLibrariesFixture fixture(here);
        FCPLibraryStorageManager::shared().replaceAllLibraryData(fixture.records());
        leaveACutOffEmbed(fixture);

        const ApplicationPageModels models = applicationPageModels();
        const JournalRecovery::Result recovery = JournalRecovery::recover(QCoro::waitFor(knownJournalPlaces(models)));
        const QString lib1 = fixture.library(QStringLiteral("Lib1")).path;
        QCOMPARE(recovery.changedLibraries, QStringList{lib1});
        QSignalSpy analysed(&models.page3->reanalysis(), &Page3Reanalysis::reanalysisFinished);
        QWidget window;
        followUpStartupRecovery(models, recovery, &window);
        QVERIFY(analysed.wait(20000));
        QCOMPARE(analysed.first().first().toString(), lib1);
        const StoredLibraryData record = *FCPLibraryStorageManager::shared().libraryData(lib1);
        QStringList originals;
        for (const FCPMediaFile &file : record.originalFiles.value_or(QList<FCPMediaFile>()))
            originals.append(file.name);
        QVERIFY2(originals.contains(QStringLiteral("solo.mov")), qPrintable(originals.join(u',')));
        for (const FCPMediaFile &link : record.symbolicLinkFiles.value_or(QList<FCPMediaFile>()))
            QVERIFY(link.name != u"solo.mov");
    }

    // The same embed's follow-up when Lib1 cannot be analysed again: while
    // the bundle is there (a file where the folder was: no analysis), its
    // record lags the disk and the journal stays for the next start; a
    // library gone from its place has no record to follow and the run ends.
    void anEmbedsJournalStaysWhileItsLibraryCannotBeAnalysed_data()
    {
        QTest::addColumn<bool>("bundleThere");
        QTest::newRow("the bundle there, not readable as a library") << true;
        QTest::newRow("the bundle gone") << false;
    }
    void anEmbedsJournalStaysWhileItsLibraryCannotBeAnalysed()
    {
        QFETCH(bool, bundleThere);
        test::TestEnvironment here;
        const LinkedLibrariesFixture fixture(here);
        FCPLibraryStorageManager::shared().replaceAllLibraryData(fixture.records());
        leaveACutOffEmbed(fixture);

        const ApplicationPageModels models = applicationPageModels();
        const JournalRecovery::Result recovery = JournalRecovery::recover(QCoro::waitFor(knownJournalPlaces(models)));
        const QString lib1 = fixture.library(QStringLiteral("Lib1")).path;
        QCOMPARE(recovery.changedLibraries, QStringList{lib1});
        QVERIFY(QDir(lib1).removeRecursively());
        if (bundleThere) {
            QFile notAFolder(lib1);
            QVERIFY(notAFolder.open(QIODevice::WriteOnly));
        }
        QWidget window;
        bool done = false;
        followUpStartupRecovery(models, recovery, &window, [&done] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
        const QStringList left = QDir(FileOperationJournal::folderPath()).entryList(QDir::Files);
        if (bundleThere)
            QVERIFY2(!left.isEmpty(), "the journal went while the record lags the disk");
        else
            QCOMPARE(left, QStringList());
        for (const QString &name : left)
            QFile::remove(FileOperationJournal::folderPath() + u'/' + name);
    }

    // The window's recovery after a start that found the move's
    // destination drive away: the first pass lets new operations go, keeps
    // the journal and names the drive; the drive's mount starts the next
    // pass, which ends the run: the links and every stored record lead to
    // the moved file, the media folder drops the place the file left, and
    // the journal goes.
    void aRunWaitingForItsDriveEndsWhenTheDriveMounts()
    {
        test::TestEnvironment here;
        const LinkedLibrariesFixture fixture(here);
        m_volumes->setVolumesFolder(here.volumesFolder());
        m_volumes->setVolume(fixture.volumeA, QStringLiteral("A"));
        m_volumes->setVolume(fixture.volumeB, QStringLiteral("B"));
        FCPLibraryStorageManager::shared().replaceAllLibraryData(fixture.records());
        const QString clip1 = fixture.media + QStringLiteral("/clip1.mov");
        QVERIFY(QCoro::waitFor(MediaFoldersManager::shared().addFolder(fixture.media)).has_value());
        QVERIFY(QTest::qWaitFor([&] { return placesUnder(fixture.media + u'/').contains(clip1); }, 20000));
        // The scan's tree save comes after its places: waited for by its file.
        QVERIFY(QTest::qWaitFor([&] {
            MediaFoldersManager::shared().waitForPendingWrites();
            return storedTreeNames(fixture.media, clip1) == std::optional<bool>(true);
        }, 20000));
        MediaFoldersManager::shared().saveSynchronously();
        const std::optional<qint64> countBefore = storedFileCount(fixture.media);
        QVERIFY(countBefore);
        leaveACutOffMove(fixture);
        m_volumes->setMounted(fixture.volumeB, false);

        const ApplicationPageModels models = applicationPageModels();
        models.page3->relinkFollowUp().setLibraryFollowUpReadiness([] { return true; });
        addExternalDestination(models, fixture.destination);
        test::FakeMountTable table;
        table.addMount(1, QStringLiteral("/"));
        platform::MountMonitor monitor(table, here.volumesFolder());
        monitor.tableChanged();
        VolumeEventService volumes(monitor);
        QWidget window;
        window.show();
        FileOperationJournal::holdNewOperations(); // as the start does when it finds a journal
        JournalRecoveryRunner runner(models, &window, volumes);
        QSignalSpy passes(&runner, &JournalRecoveryRunner::passEnded);
        runner.start();
        QVERIFY(passes.wait(20000));
        QVERIFY(FileOperationJournal::whenRecoveryEnds().isFinished());
        QVERIFY(runner.isWaitingForDrive());
        QCOMPARE(QDir(FileOperationJournal::folderPath()).entryList({QStringLiteral("*.json")}, QDir::Files).size(), 1);
        const QList<QMessageBox *> notices = window.findChildren<QMessageBox *>();
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices.first()->text().contains(u"B"), qPrintable(notices.first()->text()));
        const FCPMediaFile lib1Link = fixture.link(QStringLiteral("Lib1"), QStringLiteral("clip1.mov"));
        QCOMPARE(platform::symbolicLinkDestination(lib1Link.url), clip1); // untouched while the drive is away

        // Read as the journal goes: a kill right after it must not find the
        // folder's tree still holding the place the file left. The media
        // folders page's refresh of the changed folder, which rescans its
        // tree, is only asked for here: run, it could take the tree away
        // before the read.
        QList<QUuid> refreshed;
        models.page2->refresh().refreshFolderHook = [&refreshed](const QUuid &folder) { refreshed.append(folder); };
        struct AtTheEnd {
            QStringList journals;
            std::optional<bool> treeNames;
            std::optional<qint64> fileCount;
        };
        std::optional<AtTheEnd> atTheEnd;
        const QMetaObject::Connection reading = connect(&runner, &JournalRecoveryRunner::passEnded, this, [&] {
            atTheEnd = AtTheEnd{QDir(FileOperationJournal::folderPath()).entryList(QDir::Files),
                                storedTreeNames(fixture.media, clip1), storedFileCount(fixture.media)};
        });
        m_volumes->setMounted(fixture.volumeB, true);
        table.addMount(2, fixture.volumeB);
        monitor.tableChanged();
        QVERIFY(passes.wait(20000));
        disconnect(reading);
        QVERIFY(atTheEnd);
        QCOMPARE(atTheEnd->journals, QStringList());
        QCOMPARE(atTheEnd->treeNames, std::optional<bool>(false));
        QCOMPARE(atTheEnd->fileCount, std::optional<qint64>(*countBefore - 1));
        QVERIFY(QTest::qWaitFor([&] { return !refreshed.isEmpty(); }, 20000));
        QCOMPARE(refreshed, QList<QUuid>{folderIdOf(fixture.media)});
        QVERIFY(!runner.isWaitingForDrive());
        const QString moved = fixture.destination + QStringLiteral("/clip1.mov");
        QCOMPARE(platform::symbolicLinkDestination(lib1Link.url), moved);
        QCOMPARE(recordsNotWhereTheirLinksLead(fixture), QStringList());
        QCOMPARE(QDir(FileOperationJournal::folderPath()).entryList(QDir::Files), QStringList());
        QVERIFY(QTest::qWaitFor([&] { return !placesUnder(fixture.media + u'/').contains(clip1); }, 20000));
        m_volumes->setVolumesFolder(m_env->volumesFolder());
    }
};

QTEST_MAIN(TestStartupRecovery)
#include "tst_startuprecovery.moc"
