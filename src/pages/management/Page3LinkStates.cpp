#include "pages/management/Page3LinkStates.h"

#include "core/PublishedField.h"

namespace rc {

Page3LinkStates::Page3LinkStates(QObject *parent) : QObject(parent) {}

void Page3LinkStates::setUnreachableSymlinkIds(QSet<QUuid> ids)
{
    publishIfChanged(this, m_unreachableSymlinkIds, std::move(ids), &Page3LinkStates::unreachableSymlinkIdsChanged);
}

void Page3LinkStates::setUnmountedVolumeSymlinkIds(QSet<QUuid> ids)
{
    publishIfChanged(this, m_unmountedVolumeSymlinkIds, std::move(ids),
                     &Page3LinkStates::unmountedVolumeSymlinkIdsChanged);
}

void Page3LinkStates::setMissingFileIds(QSet<QUuid> ids)
{
    publishIfChanged(this, m_missingFileIds, std::move(ids), &Page3LinkStates::missingFileIdsChanged);
}

} // namespace rc
