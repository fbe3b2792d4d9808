#pragma once

#include <QObject>
#include <QSet>
#include <QUuid>

namespace rc {

// The marks of the shown library's links: those that lead nowhere now
// (broken or on a drive that is not mounted), those on a drive that is not
// mounted, and the files the record's existence map finds missing. The
// load, the re-check after the first paint and the volume reactions set
// them; the lists and the drags read them. GUI thread.
class Page3LinkStates : public QObject
{
    Q_OBJECT
public:
    explicit Page3LinkStates(QObject *parent = nullptr);

    const QSet<QUuid> &unreachableSymlinkIds() const { return m_unreachableSymlinkIds; }
    const QSet<QUuid> &unmountedVolumeSymlinkIds() const { return m_unmountedVolumeSymlinkIds; }
    const QSet<QUuid> &missingFileIds() const { return m_missingFileIds; }
    // Each announces only a set that differs from the one held.
    void setUnreachableSymlinkIds(QSet<QUuid> ids);
    void setUnmountedVolumeSymlinkIds(QSet<QUuid> ids);
    void setMissingFileIds(QSet<QUuid> ids);

signals:
    void unreachableSymlinkIdsChanged();
    void unmountedVolumeSymlinkIdsChanged();
    void missingFileIdsChanged();

private:
    QSet<QUuid> m_unreachableSymlinkIds;
    QSet<QUuid> m_unmountedVolumeSymlinkIds;
    QSet<QUuid> m_missingFileIds;
};

} // namespace rc
