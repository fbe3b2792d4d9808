#pragma once

#include "model/EventGroup.h"
#include "model/FCPMediaFile.h"
#include "model/Page3DisplaySnapshot.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace rc {

// What every filter and grouping of one library's lists reads, worked out
// once per lists instead of at each change: the lists themselves (which the
// snapshots' rows share), and per file its kind and link bit, its volume
// and event (as small numbers) and its row id. Main thread; the parts a
// mode needs are made when it is first shown.
class Page3DisplayListIndex
{
public:
    struct VolumeBadgeFlags {
        bool isNetwork = false;
        bool isInternal = false;
    };
    // A file row's id: Page3MediaDisplayItem::fileID of the id's upper-case text.
    static QString fileRowID(const QUuid &id);
    // The drive badges of a group's header: its first file's drive.
    static VolumeBadgeFlags volumeBadgeFlags(const QList<FCPMediaFile> &files);

    Page3DisplayListIndex(const QList<FCPMediaFile> &flatFiles, const QList<EventGroup> &groupedFiles,
                          const QHash<QUuid, QString> &fileVolumeNameMap,
                          const QHash<QUuid, QString> &fileEventNameMap);

    // Whether the index was made from these very lists and maps (shared
    // data, not equal values: a changed list is a new one).
    bool isOf(const QList<FCPMediaFile> &flatFiles, const QList<EventGroup> &groupedFiles,
              const QHash<QUuid, QString> &fileVolumeNameMap, const QHash<QUuid, QString> &fileEventNameMap) const;

    // The lists under a filter and grouping: what makeDisplaySnapshot
    // returns for the same arguments (settings members left default).
    Page3DisplaySnapshot snapshot(std::optional<MediaKind> kind, SymlinkVisibilityFilter symlinkFilter,
                                  bool showEventGrouping, bool showVolumeGrouping,
                                  const QSet<QString> &collapsedVolumes, const QSet<QString> &collapsedEvents) const;
    // The rows of a snapshot this index made, under new collapsed sets.
    QList<Page3MediaDisplayItem> displayItems(bool showVolumeGrouping, bool showEventGrouping,
                                              const Page3DisplaySnapshot &snapshot,
                                              const QSet<QString> &collapsedVolumes,
                                              const QSet<QString> &collapsedEvents) const;
    // The row id of a record of these lists (computed for any other).
    QString rowIdOf(const FCPMediaFile &file) const;
    void prefetchRowId(const FCPMediaFile &file) const;
    // The record's id, read from the index for a record of the flat list
    // (a list in another order reads its records far apart).
    QUuid idOf(const FCPMediaFile &file) const;
    MediaKind kindOf(const FCPMediaFile &file) const;

    struct Lists;

private:
    void ensureVolumes() const;
    void ensureEvents() const;
    void ensureGroupedRowIds() const;
    qsizetype flatIndexOf(const FCPMediaFile &file) const;

    std::shared_ptr<const Lists> m_lists;
    QHash<QUuid, QString> m_volumeMap;
    QHash<QUuid, QString> m_eventMap;
    // Per file of the flat list, in its order.
    QList<quint8> m_kindAndLink; // MediaKind, plus 4 for a link
    QList<QString> m_rowIds;
    QList<QUuid> m_ids;
    // Made on first use.
    mutable bool m_haveVolumes = false;
    mutable QList<int> m_spellingOf;     // per file: its volume name as written
    mutable QList<QString> m_spellings;  // a handful
    mutable QList<int> m_keyOfSpelling;  // per spelling: its lower-case form's number
    mutable int m_keyCount = 0;
    mutable QList<int> m_spellingRank;   // per spelling: its place in the Finder's order
    mutable bool m_haveEvents = false;
    mutable QList<int> m_cellOf;         // per file: its (volume key, event name) pair
    mutable QList<QString> m_cellEvents; // per pair: the event name
    mutable QList<int> m_cellRank;       // per pair: its event name's place in the Finder's order
    mutable bool m_haveGroupedRowIds = false;
    mutable QList<QList<QString>> m_groupedRowIds; // per event group of the grouped list, per file
    mutable QList<std::pair<quintptr, int>> m_groupsByAddress; // each group's records' start, sorted
};

// The rows of a display snapshot's lists under the collapsed sets; each
// file row's id taken from `gatheredRowIds` (a list per group, in the
// order the rows meet the groups, collapsed ones included; taken from),
// else from `index` when it made the lists, else computed.
QList<Page3MediaDisplayItem> buildPage3DisplayItems(bool showVolumeGrouping, bool showEventGrouping,
                                                    const QList<Page3FileRef> &flatFiles,
                                                    const QList<DisplayEventGroup> &groupedFiles,
                                                    const QList<VolumeGroup> &volumeGroups,
                                                    const QList<VolumeEventGroup> &volumeEventGroups,
                                                    const QSet<QString> &collapsedVolumes,
                                                    const QSet<QString> &collapsedEvents,
                                                    const Page3DisplayListIndex *index,
                                                    QList<QList<QString>> *gatheredRowIds = nullptr);

} // namespace rc
