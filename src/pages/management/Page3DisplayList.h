#pragma once

#include "appservices/DestinationPanelMode.h"
#include "model/FCPMediaFile.h"
#include "model/Page3DisplaySnapshot.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace rc {

class Page3DisplayListIndex;
class Page3Keyboard;
class Page3Library;

// The rows of page 3's media list: the shown library's lists filtered by
// kind and by link, grouped by volume and event, with the collapsed groups
// folded, and the order of the file rows that keyboard and range selection
// follow (the media navigator's items). Made from Page3Library's lists
// through an index worked out once per lists. GUI thread.
class Page3DisplayList : public QObject
{
    Q_OBJECT
public:
    Page3DisplayList(const Page3Library &library, Page3Keyboard &keyboard, QObject *parent = nullptr);
    ~Page3DisplayList() override;

    const Page3DisplaySnapshot &displaySnapshot() const { return m_displaySnapshot; }
    const QList<QUuid> &visibleFileOrder() const { return m_visibleFileOrder; }
    // The row of each id of visibleFileOrder.
    const QHash<QUuid, qsizetype> &visibleFileIndex() const;

    static SymlinkVisibilityFilter symlinkFilterFor(DestinationPanelMode mode);
    // The snapshot of the library's lists under the settings (filters,
    // groupings, collapsed sets) of `settings`.
    Page3DisplaySnapshot displaySnapshotFor(const Page3DisplaySnapshot &settings) const;
    const Page3DisplayListIndex &displayIndex() const;

    // Shows the rows and makes their visible order.
    void publishDisplaySnapshot(Page3DisplaySnapshot snapshot);
    void refreshVisibleFileOrder();
    // No library's rows, under the settings held.
    void clearRows();
    // The settings changed by `change`, the rows made again from the lists;
    // the file selection goes first (rowsRebuilding).
    void rebuildDisplaySnapshot(const std::function<void(Page3DisplaySnapshot &)> &change);
    void setMediaTypeFilter(Page3MediaTypeFilter filter);
    void setShowEventGrouping(bool show);
    void setShowVolumeGrouping(bool show);
    void toggleEventCollapsed(const QString &eventName);
    void toggleVolumeCollapsed(const QString &volumeName);
    void handleDestinationModeChange(DestinationPanelMode mode);

signals:
    void displaySnapshotChanged();
    // A collapse toggle changed displaySnapshot's rows and nothing else:
    // the list model inserts or removes the rows instead of resetting.
    void displayRowsToggled();
    // The rows are about to be made again under other settings: a file
    // selection among the old ones is let go.
    void rowsRebuilding();

private:
    void toggleCollapsed(QSet<QString> Page3DisplaySnapshot::*set, const QString &name);

    const Page3Library &m_library;
    Page3Keyboard &m_keyboard;
    Page3DisplaySnapshot m_displaySnapshot;
    // The lists' per-file kinds, groups and row ids that filters read.
    mutable std::shared_ptr<const Page3DisplayListIndex> m_displayIndex;
    QList<QUuid> m_visibleFileOrder;
    mutable std::optional<QHash<QUuid, qsizetype>> m_visibleFileIndex;
};

} // namespace rc
