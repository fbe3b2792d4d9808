// The rows of page 3's media list: filtering, grouping by volume and event,
// and the header counts, from the lists the load pipeline made.
#include "pages/management/Page3ViewModel.h"

#include "pages/management/Page3DisplayListIndex.h"

#include "core/PathNormalizer.h"
#include "core/VolumePaths.h"
#include "model/VolumeNames.h"

#include <QThreadPool>

namespace rc {
namespace {

// The path a file is placed by: its link's target (a relative one taken
// against the link's folder, never against the working folder), else its own.
QString placementPath(const FCPMediaFile &file)
{
    if (file.isSymlink && file.symlinkTarget)
        return resolveSymlinkDestinationPath(*file.symlinkTarget, file.url);
    return file.url;
}

} // namespace

QString Page3ViewModel::fileRowID(const QUuid &id)
{
    // fileID(id.toString(WithoutBraces).toUpper()) in one allocation
    // instead of three: a row per file, rebuilt on every filter change.
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    static constexpr qsizetype kPrefix = 5; // "file_"
    QString text(kPrefix + 36, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (char16_t c : u"file_")
        if (c)
            *out++ = c;
    auto put = [&out](quint64 value, int digits) {
        for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
            *out++ = kHex[(value >> shift) & 0xF];
    };
    put(id.data1, 8);
    *out++ = u'-';
    put(id.data2, 4);
    *out++ = u'-';
    put(id.data3, 4);
    *out++ = u'-';
    put(id.data4[0], 2);
    put(id.data4[1], 2);
    *out++ = u'-';
    for (int i = 2; i < 8; ++i)
        put(id.data4[i], 2);
    return text;
}

Page3ViewModel::VolumeBadgeFlags Page3ViewModel::volumeBadgeFlags(const QList<FCPMediaFile> &files)
{
    if (files.isEmpty())
        return {};
    // Only the first file counts: a header shows its group's first drive.
    const QString path = placementPath(files.first());
    VolumeBadgeFlags flags;
    // "/" stands for every path outside the volumes folder (the platform's
    // stand-in for "/Volumes"), whatever its first component.
    flags.isInternal = volumeMountPathFromPath(path) == QLatin1String("/");
    const std::optional<bool> local = cachedVolumeIsLocal(path);
    flags.isNetwork = local.has_value() && !*local;
    return flags;
}

const Page3DisplayListIndex &Page3ViewModel::displayIndex() const
{
    // Made again only when the library's lists or maps are other ones: a
    // filter change reuses it.
    if (!m_displayIndex
        || !m_displayIndex->isOf(m_library.flatFiles(), m_library.groupedFiles(), m_library.fileVolumeNameMap(), m_library.fileEventNameMap()))
        m_displayIndex = std::make_shared<const Page3DisplayListIndex>(m_library.flatFiles(), m_library.groupedFiles(),
                                                                       m_library.fileVolumeNameMap(), m_library.fileEventNameMap());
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

Page3DisplaySnapshot Page3ViewModel::displaySnapshotFor(const Page3DisplaySnapshot &settings) const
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

void Page3ViewModel::rebuildDisplaySnapshot(const std::function<void(Page3DisplaySnapshot &)> &change)
{
    setSelectedFiles({});
    m_lastSelectedFileId.reset();
    m_multiSelectionDragString.clear();
    m_multiSelectionReachableCount = 1;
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

void Page3ViewModel::publishDisplaySnapshot(Page3DisplaySnapshot snapshot)
{
    Page3DisplaySnapshot old = std::exchange(m_displaySnapshot, std::move(snapshot));
    emit displaySnapshotChanged();
    // A large list's rows take tens of milliseconds to free (every file's
    // texts released one by one): the replaced ones go on a worker.
    constexpr qsizetype kFreeElsewhere = 4096;
    if (old.displayItems.size() + old.flatFiles.size() >= kFreeElsewhere)
        QThreadPool::globalInstance()->start([old = std::move(old)]() mutable { old = Page3DisplaySnapshot(); });
}

void Page3ViewModel::setMediaTypeFilter(Page3MediaTypeFilter filter)
{
    if (filter == m_displaySnapshot.mediaTypeFilter)
        return;
    rebuildDisplaySnapshot([filter](Page3DisplaySnapshot &s) { s.mediaTypeFilter = filter; });
}

void Page3ViewModel::setShowEventGrouping(bool show)
{
    if (show == m_displaySnapshot.showEventGrouping)
        return;
    rebuildDisplaySnapshot([show](Page3DisplaySnapshot &s) { s.showEventGrouping = show; });
}

void Page3ViewModel::setShowVolumeGrouping(bool show)
{
    if (show == m_displaySnapshot.showVolumeGrouping)
        return;
    rebuildDisplaySnapshot([show](Page3DisplaySnapshot &s) { s.showVolumeGrouping = show; });
}

void Page3ViewModel::toggleCollapsed(QSet<QString> Page3DisplaySnapshot::*set, const QString &name)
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

void Page3ViewModel::toggleEventCollapsed(const QString &eventName)
{
    toggleCollapsed(&Page3DisplaySnapshot::collapsedEvents, eventName);
}

void Page3ViewModel::toggleVolumeCollapsed(const QString &volumeName)
{
    toggleCollapsed(&Page3DisplaySnapshot::collapsedVolumes, volumeName);
}

SymlinkVisibilityFilter Page3ViewModel::symlinkFilterFor(Page3DestinationMode mode)
{
    switch (mode) {
    case Page3DestinationMode::none:
        return SymlinkVisibilityFilter::all;
    case Page3DestinationMode::libraryEmbed:
    case Page3DestinationMode::externalToExternal:
        return SymlinkVisibilityFilter::symlinksOnly;
    case Page3DestinationMode::transfer:
        return SymlinkVisibilityFilter::originalsOnly;
    }
    return SymlinkVisibilityFilter::all;
}

void Page3ViewModel::handleDestinationModeChange(Page3DestinationMode mode)
{
    const SymlinkVisibilityFilter filter = symlinkFilterFor(mode);
    if (filter == m_displaySnapshot.symlinkFilter)
        return;
    rebuildDisplaySnapshot([filter](Page3DisplaySnapshot &s) { s.symlinkFilter = filter; });
}

void Page3ViewModel::refreshVisibleFileOrder()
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

const QHash<QUuid, qsizetype> &Page3ViewModel::visibleFileIndex() const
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
