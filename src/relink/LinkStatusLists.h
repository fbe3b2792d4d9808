#pragma once

#include "relink/RelinkModes.h"
#include "relink/RelinkTypes.h"
#include "relink/VolumeBarItem.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace rc {

// The lists and figures the link-status, externalize and media-change tabs
// derive from the link-status rows. Pure; `search` is the window's search
// text before trimming. `existence` maps standardized paths to whether they
// exist (a path it lacks counts as existing).

Tab1DisplayState displayState(const LinkStatusEntry &row);
bool isChanged(const LinkStatusEntry &row);
qint64 rowSize(const LinkStatusEntry &row);

QList<LinkStatusEntry> mediaChangeEntries(const QList<LinkStatusEntry> &rows, const QHash<QString, bool> &existence);
QList<LinkStatusEntry> externalizeEntries(const QList<LinkStatusEntry> &rows);
QList<LinkStatusEntry> originalEntries(const QList<LinkStatusEntry> &rows);

LinkStatusCounts computeLinkStatusCounts(const QList<LinkStatusEntry> &rows, const QString &search);
QList<LinkStatusEntry> tab1FilteredEntries(const QList<LinkStatusEntry> &rows, const QSet<Tab1DisplayState> &filter);
int completedLinkStatusCount(const QList<LinkStatusEntry> &rows);
int failedLinkStatusCount(const QList<LinkStatusEntry> &rows);

struct ExternalizeVolumeCount {
    QString volume;
    int count = 0;
    bool operator==(const ExternalizeVolumeCount &) const = default;
};
struct ExternalizeSummary {
    int count = 0;
    qint64 bytes = 0;
    qint64 originalBytes = 0;
    QList<ExternalizeVolumeCount> volumes; // largest count first
};
ExternalizeSummary externalizeSummary(const QList<LinkStatusEntry> &externalizeRows,
                                      const QList<LinkStatusEntry> &originalRows, const QString &search);

// Bars of the externalize tab: every volume a shown row has a location on.
QList<VolumeBarItem> externalizeVolumeBars(const QList<LinkStatusEntry> &externalizeRows, const QString &search,
                                           const QSet<QString> &mountedNames);
// Bars of the media-change rows: per recorded volume the selected and
// current rows, ambiguous when its paths name more than one volume, and a
// "?" bar for rows whose index is out of range.
QList<VolumeBarItem> linkStatusVolumeBars(const QList<LinkStatusEntry> &mediaChangeRows, const QString &search,
                                          const QSet<QString> &mountedNames);

// The marks of a bar from a sample path of its volume (none: no marks).
void markBar(VolumeBarItem &bar, const std::optional<QString> &samplePath, const QSet<QString> &mountedNames);

} // namespace rc
