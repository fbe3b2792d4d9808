#include "wiring/StartupRecovery.h"

#include "ui/AlertPresenter.h"

#include <QMessageBox>

#include "core/Log.h"
#include "core/StoreFile.h"
#include "core/VolumeEventService.h"
#include "mediafolders/FolderLookups.h"
#include "mediafolders/MediaFolderListStore.h"
#include "mediafolders/MediaFoldersManager.h"
#include "model/TransferDestinationsData.h"
#include "monitored/MonitoredFoldersManager.h"
#include "monitored/MonitoredFoldersPersistence.h"
#include "pages/management/Page3DestinationFolders.h"
#include "platform/EntryIdentity.h"
#include "pages/management/Page3Reanalysis.h"
#include "pages/management/Page3RelinkFollowUp.h"
#include "pages/management/Page3SyncCoordinator.h"
#include "pages/management/Page3ViewModel.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/StorageFacade.h"
#include "wiring/Page3Wiring.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace rc {
namespace {

const QString kRecoveryTag = QStringLiteral("[FileOperationJournal.recover]");

// The folders the small stores hold on the disk.
struct StoredFolders {
    QStringList folders;
    bool complete = true;
};

StoredFolders readStoredFolders()
{
    StoredFolders stored;
    const MediaFolderListStore::ReadResult media =
        MediaFolderListStore::readFolderList(storageFileURL(QString::fromLatin1(MediaFolderListStore::kStorageFileName)));
    stored.complete = stored.complete && !media.unreadable && media.skippedRecords == 0;
    stored.folders += registeredFolderPaths(media.folders);
    for (const MediaFolder &folder : media.folders)
        if (folder.lastKnownPath)
            stored.folders.append(*folder.lastKnownPath);

    const MonitoredFoldersPersistence::FoldersRead monitored = MonitoredFoldersPersistence::readFoldersFile(
        storageFileURL(QString::fromLatin1(MonitoredFoldersPersistence::kStorageFileName)));
    stored.complete = stored.complete && !monitored.issues.unreadable && monitored.issues.skippedRecords == 0;
    for (const MonitoredFolder &folder : monitored.folders)
        if (folder.lastKnownPath)
            stored.folders.append(*folder.lastKnownPath);

    const auto destinations = readStoreFile(Page3DestinationFolders::destinationsFileURL());
    if (!destinations) {
        stored.complete = false;
    } else if (destinations->exists) {
        QList<json::DecodeError> skipped;
        const auto decoded = TransferDestinationsData::decodeFile(destinations->bytes, &skipped);
        stored.complete = stored.complete && decoded.has_value() && skipped.isEmpty();
        if (decoded) {
            for (const TransferDestination &destination : decoded->destinations)
                if (destination.lastKnownPath)
                    stored.folders.append(*destination.lastKnownPath);
            for (const Page3ExternalDestination &destination : decoded->externalDestinations)
                if (destination.lastKnownPath)
                    stored.folders.append(*destination.lastKnownPath);
        }
    }
    return stored;
}

QCoro::Task<> followUpRecords(ApplicationPageModels models, JournalRecovery::Result recovery, std::function<void()> done)
{
    QStringList notAnalysed;
    if (models.page3) {
        // The copies join the registered folders they landed in and the
        // moved sources leave theirs, as after a live external move.
        if (!recovery.moved.isEmpty()) {
            QStringList arrived;
            for (const auto &[from, to] : std::as_const(recovery.moved))
                arrived.append(to);
            co_await applicationPage3Sync().syncMovedFiles(arrived, recovery.movedAway);
            // No library is left out: the cut-off run's own library followed
            // its links on disk as the others did, and its record lags the
            // same way.
            co_await models.page3->relinkFollowUp().relinkOtherLibraries(recovery.moved, QString(), recovery.movedAway,
                                                                        kRecoveryTag);
        }
        // A library that is there but cannot be analysed keeps a record the
        // disk has moved past: the journal stays, and the next start tries
        // again. A library gone from its place has no record to bring up to
        // date.
        QStringList failed;
        for (const QString &library : std::as_const(recovery.changedLibraries)) {
            const bool analysed = co_await models.page3->reanalysis().reanalyzeLibraries(library);
            if (!analysed)
                failed.append(library);
        }
        QFuture<QStringList> stillThere = QtConcurrent::run([failed] {
            QStringList there;
            for (const QString &library : failed)
                if (platform::entryExists(library))
                    there.append(library);
            return there;
        });
        notAnalysed = co_await stillThere;
        co_await models.page3->relinkFollowUp().recordsDurable();
    }
    if (notAnalysed.isEmpty())
        JournalRecovery::settle(recovery);
    else
        logLine(QStringLiteral("⚠️ ") + kRecoveryTag + QStringLiteral(" journal kept, libraries not analysed again: ") +
                notAnalysed.join(QStringLiteral(", ")));
    if (done)
        done();
}

} // namespace

QCoro::Task<JournalPlaces> knownJournalPlaces(ApplicationPageModels models)
{
    FCPLibraryStorageManager &store = FCPLibraryStorageManager::shared();
    const FCPLibraryStorageManager::Records records = co_await store.allLibraryDataLoaded();
    QStringList libraries;
    for (auto it = records.cbegin(); it != records.cend(); ++it)
        libraries << it.key() << it->info.url;
    QStringList folders = MediaFoldersManager::shared().registeredFolderPaths();
    for (const MonitoredFolder &folder : MonitoredFoldersManager::shared().folders()) {
        if (folder.resolvedURL)
            folders.append(*folder.resolvedURL);
        if (folder.lastKnownPath)
            folders.append(*folder.lastKnownPath);
    }
    if (models.page3) {
        const Page3DestinationFolders &page3 = models.page3->destinationFolders();
        for (const TransferDestination &destination : page3.destinations())
            folders << destination.url << destination.lastKnownPath.value_or(QString());
        for (const Page3ExternalDestination &destination : page3.externalDestinations())
            folders << destination.url << destination.lastKnownPath.value_or(QString());
    }
    QFuture<StoredFolders> reading = QtConcurrent::run(&readStoredFolders);
    const StoredFolders stored = co_await reading;
    folders += stored.folders;
    co_return JournalPlaces(libraries, folders, stored.complete && !store.lastReadWasIncomplete());
}

QMessageBox *followUpStartupRecovery(const ApplicationPageModels &models, const JournalRecovery::Result &recovery,
                                     QWidget *window, std::function<void()> done)
{
    followUpRecords(models, recovery, std::move(done)); // detached; it keeps the models it needs
    if (recovery.line.isEmpty())
        return nullptr;
    Alert notice;
    notice.icon = Alert::Icon::information;
    notice.windowTitle = QStringLiteral("Reelcask");
    notice.title = recovery.line;
    return openAlert(window, notice);
}

JournalRecoveryRunner::JournalRecoveryRunner(ApplicationPageModels models, QWidget *window,
                                             VolumeEventService &volumes, QObject *parent)
    : QObject(parent), m_models(std::move(models)), m_window(window)
{
    m_worker.setMaxThreadCount(1);
    connect(&volumes, &VolumeEventService::volumeMounted, this, &JournalRecoveryRunner::volumeMounted);
}

JournalRecoveryRunner::~JournalRecoveryRunner() { m_worker.waitForDone(); }

void JournalRecoveryRunner::start()
{
    // prepareApplicationStorage held new operations back when it found a
    // journal; the first pass lets them go once its disk work is done.
    if (!JournalRecovery::hasJournals()) {
        FileOperationJournal::releaseNewOperations();
        emit passEnded();
        return;
    }
    runPass(true); // detached
}

void JournalRecoveryRunner::volumeMounted()
{
    if (!m_waiting)
        return;
    if (m_running) {
        m_again = true;
        return;
    }
    FileOperationJournal::holdNewOperations();
    runPass(true); // detached
}

QCoro::Task<> JournalRecoveryRunner::runPass(bool holding)
{
    QPointer<JournalRecoveryRunner> self(this);
    m_running = true;
    const JournalPlaces places = co_await knownJournalPlaces(m_models);
    if (!self)
        co_return;
    QFuture<JournalRecovery::Result> recovering =
        QtConcurrent::run(&m_worker, [places] { return JournalRecovery::recover(places); });
    const JournalRecovery::Result recovery = co_await recovering;
    if (holding)
        FileOperationJournal::releaseNewOperations();
    if (!self)
        co_return;
    m_waiting = !recovery.waiting.isEmpty();
    followUpStartupRecovery(m_models, recovery, m_window, [self] {
        if (!self)
            return;
        self->m_running = false;
        if (std::exchange(self->m_again, false) && self->m_waiting) {
            FileOperationJournal::holdNewOperations();
            self->runPass(true); // detached
            return;
        }
        emit self->passEnded();
    });
}

} // namespace rc
