#pragma once

// The path rules of the monitored folders. Every path they keep or compare
// (folder locations, library lists, membership, dates) is in one form, the
// lexical standard form of core/StandardizedPath.h, so that "/V/Lib/",
// "/V/./Lib" and "/V/Lib" are one place. Letter case and Unicode spelling are
// kept as they are: on this platform they name different files. Pure apart
// from the mount test; safe from any thread.

#include <QString>

namespace rc {

// The one form in which monitored folders keep and compare a path.
QString monitoredPathForm(const QString &path);

// The volume name the monitored folders record for a path: the piece after
// the volumes folder ("Media" for "<volumes>/Media/Projects"), otherwise the
// literal "Macintosh HD", whatever the internal disk is called. The volumes
// folder alone is on "Macintosh HD" too.
QString monitoredVolumeName(const QString &path);

// Whether the path names a volume of the volumes folder ("<volumes>/Media/a"
// tests "<volumes>/Media"; a relative "Volumes/Media" is read like the
// absolute one) that is not mounted now. Any other path gives false. Touches
// the file system: never on the main thread.
bool isPathOnUnmountedVolume(const QString &path);

} // namespace rc
