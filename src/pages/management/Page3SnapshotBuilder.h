#pragma once

#include "model/FCPLibraryInfo.h"
#include "model/FCPMediaFile.h"
#include "model/Page3PreprocessSnapshot.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace rc {

// Page 3's snapshot of one library's media: the files flat (kind, then name
// in the Finder's order) and grouped by event, with the per-file event,
// volume, link display folder and library name. Each map takes one pass over
// the files. Pure; built off the main thread. `unknownLabel` names the group
// of files without an event (the catalog's "unknown_event").
Page3PreprocessSnapshot makePage3PreprocessSnapshot(const QList<FCPMediaFile> &originalFiles,
                                                    const QList<FCPMediaFile> &linkFiles,
                                                    const QList<FCPEvent> &events, const QString &libraryName,
                                                    const QString &unknownLabel,
                                                    const QDateTime &now = QDateTime::currentDateTimeUtc());

// The same against a volumes folder asked of the platform once.
QString linkTargetDisplayFolder(const FCPMediaFile &link, const QString &volumesFolder);
// The absolute path a link's target names (relative ones against the link's
// folder); nothing for a file without a target.
std::optional<QString> resolvedLinkTarget(const FCPMediaFile &file);

} // namespace rc
