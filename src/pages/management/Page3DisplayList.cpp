// The rows of page 3's media list: filtering, grouping by volume and event,
// and the header counts, from the lists the load pipeline made.
#include "pages/management/Page3DisplayList.h"

#include "pages/management/Page3DisplayListIndex.h"
#include "pages/management/Page3Keyboard.h"
#include "pages/management/Page3Library.h"

#include <QThreadPool>

namespace rc {

Page3DisplayList::Page3DisplayList(const Page3Library &library, Page3Keyboard &keyboard, QObject *parent)
    : QObject(parent), m_library(library), m_keyboard(keyboard), m_displaySnapshot(Page3DisplaySnapshot::empty())
{
}

Page3DisplayList::~Page3DisplayList() = default;

const Page3DisplayListIndex &Page3DisplayList::displayIndex() const
{
    // Made again only when the library's lists or maps are other ones: a
    // filter change reuses it.
    const Page3Library &l = m_library;
    if (!m_displayIndex
        || !m_displayIndex->isOf(l.flatFiles(), l.groupedFiles(), l.fileVolumeNameMap(), l.fileEventNameMap()))
        m_displayIndex = std::make_shared<const Page3DisplayListIndex>(l.flatFiles(), l.groupedFiles(),
                                                                       l.fileVolumeNameMap(), l.fileEventNameMap());
    return *m_displayIndex;
}

static std::optional<MediaKind> page3FilterKind(Page3MediaTypeFilter filter)
{
    switch (filter) {
    case Page3MediaTypeFilter::all:
        return std::nullopt;
    case Page3MediaTypeFilter::video:
        return MediaKind::video;
    case Page3MediaTypeFilter::audio:
        return MediaKind::audio;
    case Page3MediaTypeFilter::image:
        return MediaKind::image;
    }
    return std::nullopt;
}

Page3DisplaySnapshot Page3DisplayList::displaySnapshotFor(const Page3DisplaySnapshot &settings) const
{
    Page3DisplaySnapshot next = displayIndex().snapshot(
        page3FilterKind(settings.mediaTypeFilter), settings.symlinkFilter, settings.showEventGrouping,
        settings.showVolumeGrouping, settings.collapsedVolumes, settings.collapsedEvents);
    next.mediaTypeFilter = settings.mediaTypeFilter;
    next.symlinkFilter = settings.symlinkFilter;
    next.showEventGrouping = settings.showEventGrouping;
    next.showVolumeGrouping = settings.showVolumeGrouping;
    next.collapsedEvents = settings.collapsedEvents;
    next.collapsedVolumes = settings.collapsedVolumes;
    return next;
}

void Page3DisplayList::rebuildDisplaySnapshot(const std::function<void(Page3DisplaySnapshot &)> &change)
{
    emit rowsRebuilding();
    // Only the settings are copied: the lists are rebuilt from the library's.
    Page3DisplaySnapshot settings;
    settings.mediaTypeFilter = m_displaySnapshot.mediaTypeFilter;
    settings.symlinkFilter = m_displaySnapshot.symlinkFilter;
    settings.showEventGrouping = m_displaySnapshot.showEventGrouping;
    settings.showVolumeGrouping = m_displaySnapshot.showVolumeGrouping;
    settings.collapsedEvents = m_displaySnapshot.collapsedEvents;
    settings.collapsedVolumes = m_displaySnapshot.collapsedVolumes;
    change(settings);
    publishDisplaySnapshot(displaySnapshotFor(settings));
    refreshVisibleFileOrder();
}

void Page3DisplayList::clearRows()
{
    Page3DisplaySnapshot empty = Page3DisplaySnapshot::empty();
    empty.mediaTypeFilter = m_displaySnapshot.mediaTypeFilter;
    empty.symlinkFilter = m_displaySnapshot.symlinkFilter;
    empty.showEventGrouping = m_displaySnapshot.showEventGrouping;
    empty.showVolumeGrouping = m_displaySnapshot.showVolumeGrouping;
    empty.collapsedEvents = m_displaySnapshot.collapsedEvents;
    empty.collapsedVolumes = m_displaySnapshot.collapsedVolumes;
    publishDisplaySnapshot(std::move(empty));
    refreshVisibleFileOrder();
}

void Page3DisplayList::publishDisplaySnapshot(Page3DisplaySnapshot snapshot)
{
    Page3DisplaySnapshot old = std::exchange(m_displaySnapshot, std::move(snapshot));
    emit displaySnapshotChanged();
    // A large list's rows take tens of milliseconds to free (every file's
    // texts released one by one): the replaced ones go on a worker.
    constexpr qsizetype kFreeElsewhere = 4096;
    if (old.displayItems.size() + old.flatFiles.size() >= kFreeElsewhere)
        QThreadPool::globalInstance()->start([old = std::move(old)]() mutable { old = Page3DisplaySnapshot(); });
}

void Page3DisplayList::setMediaTypeFilter(Page3MediaTypeFilter filter)
{
    if (filter == m_displaySnapshot.mediaTypeFilter)
        return;
    rebuildDisplaySnapshot([filter](Page3DisplaySnapshot &s) { s.mediaTypeFilter = filter; });
}

void Page3DisplayList::setShowEventGrouping(bool show)
{
    if (show == m_displaySnapshot.showEventGrouping)
        return;
    rebuildDisplaySnapshot([show](Page3DisplaySnapshot &s) { s.showEventGrouping = show; });
}

void Page3DisplayList::setShowVolumeGrouping(bool show)
{
    if (show == m_displaySnapshot.showVolumeGrouping)
        return;
    rebuildDisplaySnapshot([show](Page3DisplaySnapshot &s) { s.showVolumeGrouping = show; });
}

void Page3DisplayList::toggleCollapsed(QSet<QString> Page3DisplaySnapshot::*set, const QString &name)
{
    QSet<QString> &names = m_displaySnapshot.*set;
    if (!names.remove(name))
        names.insert(name);
    const Page3DisplaySnapshot &s = m_displaySnapshot;
    m_displaySnapshot.displayItems =
        displayIndex().displayItems(s.showVolumeGrouping, s.showEventGrouping, s, s.collapsedVolumes,
                                    s.collapsedEvents);
    emit displayRowsToggled();
    refreshVisibleFileOrder();
}

void Page3DisplayList::toggleEventCollapsed(const QString &eventName)
{
    toggleCollapsed(&Page3DisplaySnapshot::collapsedEvents, eventName);
}

void Page3DisplayList::toggleVolumeCollapsed(const QString &volumeName)
{
    toggleCollapsed(&Page3DisplaySnapshot::collapsedVolumes, volumeName);
}

SymlinkVisibilityFilter Page3DisplayList::symlinkFilterFor(DestinationPanelMode mode)
{
    switch (mode) {
    case DestinationPanelMode::none:
        return SymlinkVisibilityFilter::all;
    case DestinationPanelMode::libraryEmbed:
    case DestinationPanelMode::externalToExternal:
        return SymlinkVisibilityFilter::symlinksOnly;
    case DestinationPanelMode::transfer:
        return SymlinkVisibilityFilter::originalsOnly;
    }
    return SymlinkVisibilityFilter::all;
}

void Page3DisplayList::handleDestinationModeChange(DestinationPanelMode mode)
{
    const SymlinkVisibilityFilter filter = symlinkFilterFor(mode);
    if (filter == m_displaySnapshot.symlinkFilter)
        return;
    rebuildDisplaySnapshot([filter](Page3DisplaySnapshot &s) { s.symlinkFilter = filter; });
}

void Page3DisplayList::refreshVisibleFileOrder()
{
    QList<QUuid> order;
    order.reserve(m_displaySnapshot.displayItems.size());
    const Page3DisplayListIndex *index = m_displayIndex.get();
    for (const Page3MediaDisplayItem &item : std::as_const(m_displaySnapshot.displayItems)) {
        if (const auto *file = std::get_if<Page3MediaDisplayItem::File>(&item.row))
            order.append(index ? index->idOf(*file->file) : file->file->id);
    }
    m_visibleFileOrder = std::move(order);
    // Made when a range selection first needs it.
    m_visibleFileIndex.reset();
    m_keyboard.mediaNavigator().setItems(m_visibleFileOrder);
}

const QHash<QUuid, qsizetype> &Page3DisplayList::visibleFileIndex() const
{
    if (!m_visibleFileIndex) {
        QHash<QUuid, qsizetype> index;
        index.reserve(m_visibleFileOrder.size());
        for (qsizetype i = 0; i < m_visibleFileOrder.size(); ++i)
            index.insert(m_visibleFileOrder.at(i), i);
        m_visibleFileIndex = std::move(index);
    }
    return *m_visibleFileIndex;
}

} // namespace rc
