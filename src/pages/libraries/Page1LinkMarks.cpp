#include "pages/libraries/Page1LinkMarks.h"

#include "core/PublishedField.h"
#include "pages/libraries/LinkFollowUpRecord.h"
#include "pages/libraries/Page1RecordTexts.h"
#include "pages/libraries/Page1ShownLibrary.h"

namespace rc {

Page1LinkMarks::Page1LinkMarks(const Page1ShownLibrary &shownLibrary, QObject *parent)
    : QObject(parent), m_shownLibrary(shownLibrary)
{
}

void Page1LinkMarks::setBrokenSymlinkIds(QSet<QUuid> value)
{
    publish(this, m_brokenSymlinkIds, std::move(value), &Page1LinkMarks::brokenSymlinkIdsChanged);
}
void Page1LinkMarks::setUnmountedVolumeSymlinkIds(QSet<QUuid> value)
{
    publish(this, m_unmountedVolumeSymlinkIds, std::move(value), &Page1LinkMarks::unmountedVolumeSymlinkIdsChanged);
}
void Page1LinkMarks::setUnmountedVolumeNames(QHash<QUuid, QString> value)
{
    publish(this, m_unmountedVolumeNames, std::move(value), &Page1LinkMarks::unmountedVolumeNamesChanged);
}
void Page1LinkMarks::setIsCheckingBrokenSymlinks(bool value)
{
    publish(this, m_isCheckingBrokenSymlinks, value, &Page1LinkMarks::isCheckingBrokenSymlinksChanged);
}
void Page1LinkMarks::setValidSymlinkCount(std::optional<qint64> value)
{
    publish(this, m_validSymlinkCount, value, &Page1LinkMarks::validSymlinkCountChanged);
}

void Page1LinkMarks::applyStoredLinkMarks(const StoredLibraryData &record)
{
    // An absent field leaves the published marks as they are.
    if (record.brokenSymlinkIds)
        setBrokenSymlinkIds(page1::uuidsOf(*record.brokenSymlinkIds));
    if (record.unmountedVolumeSymlinkIds)
        setUnmountedVolumeSymlinkIds(page1::uuidsOf(*record.unmountedVolumeSymlinkIds));
    if (record.unmountedVolumeNames)
        setUnmountedVolumeNames(page1::uuidKeysOf(*record.unmountedVolumeNames));
}

void Page1LinkMarks::applyLinkResolution(const LinkResolutionResult &result)
{
    setBrokenSymlinkIds(LibrarySymlinkResolution::brokenLinkIds(result.stateById));
    setUnmountedVolumeSymlinkIds(LibrarySymlinkResolution::unmountedLinkIds(result.stateById));
    setUnmountedVolumeNames(result.unmountedVolumeNames);
    setValidSymlinkCount(result.validCount);
}

void Page1LinkMarks::publishLinkMarks(QSet<QUuid> broken, QSet<QUuid> unmounted, QHash<QUuid, QString> names)
{
    const qint64 valid = countValidLinks(m_shownLibrary.symlinkedFiles(), broken, unmounted);
    setBrokenSymlinkIds(std::move(broken));
    setUnmountedVolumeSymlinkIds(std::move(unmounted));
    setUnmountedVolumeNames(std::move(names));
    setValidSymlinkCount(valid);
}

void Page1LinkMarks::resetLinkHealthState()
{
    setBrokenSymlinkIds({});
    setUnmountedVolumeSymlinkIds({});
    setUnmountedVolumeNames({});
    setIsCheckingBrokenSymlinks(false);
}

} // namespace rc
