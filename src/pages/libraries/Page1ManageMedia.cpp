#include "pages/libraries/Page1ManageMedia.h"

#include "core/PublishedField.h"
#include "core/Throttler.h"
#include "linkstatus/LinkStatusModel.h"
#include "model/MediaFolderEventBus.h"
#include "pages/libraries/Page1ShownLibrary.h"
#include "relink/AutoRelinkSnapshotStorageManager.h"
#include "relink/AutoRelinkViewModel.h"
#include "storage/FCPLibraryStorageManager.h"

namespace rc {

Page1ManageMedia::Page1ManageMedia(Services services, const Page1ShownLibrary &shownLibrary, QObject *parent)
    : QObject(parent),
      m_services(std::move(services)),
      m_shownLibrary(shownLibrary),
      m_analysisCompletedThrottle(std::make_unique<Throttler>(
            kEventThrottle, [this] { m_cachedLibraryPath.reset(); }, m_services.clock)),
      m_folderRemovedThrottle(std::make_unique<Throttler>(
            kEventThrottle, [this] { m_cachedLibraryPath.reset(); }, m_services.clock))
{
    if (m_services.makeModels)
        m_models = m_services.makeModels();
    connect(&m_services.page2Events, &MediaFolderEventBus::analysisCompleted, this,
            [this] { m_analysisCompletedThrottle->trigger(); });
    connect(&m_services.page2Events, &MediaFolderEventBus::folderRemoved, this,
            [this] { m_folderRemovedThrottle->trigger(); });
}

Page1ManageMedia::~Page1ManageMedia() = default;

void Page1ManageMedia::setShowAutoRelinkSheet(bool value)
{
    publish(this, m_showAutoRelinkSheet, value, &Page1ManageMedia::showAutoRelinkSheetChanged);
}

void Page1ManageMedia::discardModel()
{
    if (m_services.makeModels)
        m_models = m_services.makeModels();
    m_cachedLibraryPath.reset();
}

AutoRelinkViewModel *Page1ManageMedia::prepareAutoRelinkViewModel(RelinkMode mode)
{
    const std::optional<FCPLibraryInfo> &library = m_shownLibrary.selectedLibrary();
    const QString path = library ? library->url : QString();
    const MediaFilter filter = m_shownLibrary.mediaFilter();
    std::optional<StoredLibraryData> stored;
    if (!path.isEmpty())
        stored = m_services.libraryStore.libraryData(path);
    const auto fillStoredMaps = [&](AutoRelinkViewModel &model) {
        model.currentStoredLocations = stored ? stored->locationsByFileId : std::nullopt;
        model.currentStoredOriginalFingerprints = stored ? stored->originalFingerprintByFileId : std::nullopt;
        model.currentStoredFileExistence = stored ? stored->fileExistenceMap : std::nullopt;
        model.currentLibraryPath = path;
    };
    AutoRelinkViewModel *current = m_models.viewModel.get();
    const bool reusable = current && m_cachedLibraryPath && *m_cachedLibraryPath == path
                          && m_cachedMediaFilter == filter
                          && (!current->state().entries.isEmpty() || !current->state().linkStatusEntries.isEmpty());
    if (reusable) {
        fillStoredMaps(*current);
        current->setSearchText(QString());
        // The rows kept from the last opening say what the disk had then:
        // their link targets are looked at again.
        if (auto *linkStatus = dynamic_cast<LinkStatusModel *>(current->linkStatusComponent()))
            linkStatus->startTargetExistenceValidation(current->linkStatusLoadGeneration());
        return current;
    }
    if (!m_services.makeModels)
        return nullptr;
    // The link-status half refers to the view model it was made with: it
    // goes first.
    m_models.linkStatus.reset();
    m_models = m_services.makeModels();
    AutoRelinkViewModel *made = m_models.viewModel.get();
    if (!made)
        return nullptr;
    made->setRelinkMode(mode);
    fillStoredMaps(*made);
    if (!path.isEmpty())
        preloadRelinkSnapshot(path); // detached; the window does not wait for it
    m_cachedLibraryPath = path;
    m_cachedMediaFilter = filter;
    return made;
}

QCoro::Task<> Page1ManageMedia::preloadRelinkSnapshot(QString libraryPath)
{
    AutoRelinkSnapshotStorageManager *snapshots = &m_services.relinkSnapshots;
    (void)co_await snapshots->loadSnapshot(libraryPath);
}

} // namespace rc
