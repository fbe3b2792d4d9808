#pragma once

#include "fileops/LibrarySymlinkResolution.h"
#include "storage/StoredLibraryData.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace rc {

class Page1ShownLibrary;

// The marks of the shown library's links: which are broken, which lie on a
// volume that is not mounted (and its name), whether a check is running, and
// how many links are in neither set. Published (a getter and a ...Changed
// signal each). GUI thread.
class Page1LinkMarks : public QObject
{
    Q_OBJECT
public:
    explicit Page1LinkMarks(const Page1ShownLibrary &shownLibrary, QObject *parent = nullptr);
    Q_DISABLE_COPY(Page1LinkMarks)

    const QSet<QUuid> &brokenSymlinkIds() const { return m_brokenSymlinkIds; }
    const QSet<QUuid> &unmountedVolumeSymlinkIds() const { return m_unmountedVolumeSymlinkIds; }
    const QHash<QUuid, QString> &unmountedVolumeNames() const { return m_unmountedVolumeNames; }
    bool isCheckingBrokenSymlinks() const { return m_isCheckingBrokenSymlinks; }
    std::optional<qint64> validSymlinkCount() const { return m_validSymlinkCount; }

    void setBrokenSymlinkIds(QSet<QUuid> value);
    void setUnmountedVolumeSymlinkIds(QSet<QUuid> value);
    void setUnmountedVolumeNames(QHash<QUuid, QString> value);
    void setIsCheckingBrokenSymlinks(bool value);
    void setValidSymlinkCount(std::optional<qint64> value);

    // The marks a stored record holds; an absent field leaves its marks.
    void applyStoredLinkMarks(const StoredLibraryData &record);
    // A classification of the links, with its valid count.
    void applyLinkResolution(const LinkResolutionResult &result);
    // The three sets, with the valid count of the shown links.
    void publishLinkMarks(QSet<QUuid> broken, QSet<QUuid> unmounted, QHash<QUuid, QString> names);
    // No marks, no check running.
    void resetLinkHealthState();

signals:
    void brokenSymlinkIdsChanged();
    void unmountedVolumeSymlinkIdsChanged();
    void unmountedVolumeNamesChanged();
    void isCheckingBrokenSymlinksChanged();
    void validSymlinkCountChanged();

private:
    const Page1ShownLibrary &m_shownLibrary;
    QSet<QUuid> m_brokenSymlinkIds;
    QSet<QUuid> m_unmountedVolumeSymlinkIds;
    QHash<QUuid, QString> m_unmountedVolumeNames;
    bool m_isCheckingBrokenSymlinks = false;
    std::optional<qint64> m_validSymlinkCount;
};

} // namespace rc
