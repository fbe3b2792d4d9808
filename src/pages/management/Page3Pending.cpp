// Operations not built yet: each moves to its own file as it is built.
#include "pages/management/Page3SyncCoordinator.h"
#include "pages/management/Page3ViewModel.h"

namespace rc {

void Page3ViewModel::selectLibrary(std::optional<QString>) {}
void Page3ViewModel::handleStorageUpdate(const StorageUpdateEvent &) {}
void Page3ViewModel::refreshMultiSelectionDragState(const QSet<QUuid> &, const QSet<QUuid> &) {}
void Page3ViewModel::handleDestinationModeChange(Page3DestinationMode) {}
void Page3ViewModel::rebuildAssignedIds(std::optional<Page3DestinationMode>) {}
void Page3ViewModel::scheduleDestinationRecheck() {}
QCoro::Task<> Page3ViewModel::handleVolumeMounted(QString) { co_return; }
void Page3ViewModel::handleVolumeUnmounted(const QString &) {}
bool Page3ViewModel::handleArrowKey(ArrowDirection, bool) { return false; }
bool Page3ViewModel::handleSpaceKey() { return false; }
void Page3ViewModel::selectAllVisibleFiles() {}
std::optional<FCPMediaFile> Page3ViewModel::previewFile() const { return std::nullopt; }

} // namespace rc
