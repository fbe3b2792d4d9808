#pragma once

#include "fileops/LibrarySymlinkResolution.h"
#include "model/FCPLibraryInfo.h"
#include "model/FCPMediaFile.h"
#include "storage/StoredLibraryData.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace rc {

// Links shown in neither mark set: the sets can overlap or hold ids no
// longer shown.
qint64 countValidLinks(const QList<FCPMediaFile> &links, const QSet<QUuid> &broken, const QSet<QUuid> &unmounted);

// The record of a link follow-up (and of a full analysis): what the
// enrichment stored (known locations, fingerprints, existence map, its
// version, the editor) is kept from `base`; without one it is the first
// enrichment of a Final Cut Pro library.
StoredLibraryData linkFollowUpRecord(const std::optional<StoredLibraryData> &base, const FCPLibraryInfo &library,
                                     const QDateTime &modified, const QDateTime &now,
                                     const QList<FCPMediaFile> &originals, const QList<FCPMediaFile> &links,
                                     const QHash<QUuid, LinkResolutionState> &states, const QSet<QUuid> &broken,
                                     const QSet<QUuid> &unmounted, const QHash<QUuid, QString> &names);

} // namespace rc
