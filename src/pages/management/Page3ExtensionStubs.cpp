// Stand-ins for the two entry points that the external moves and the embed
// queue define in their own files; this file goes when they land.
#include "pages/management/Page3ViewModel.h"

namespace rc {

void Page3ViewModel::refreshLibraryEmbedState() {}

void Page3ViewModel::prepareExternalTransfer(const QUuid &, TransferMode, QHash<QUuid, ConflictResolution>) {}

} // namespace rc
