#pragma once

#include "model/FCPMediaFile.h"
#include "model/FileIdentity.h"
#include "storage/StoredLibraryData.h"

#include <QList>
#include <QSet>
#include <QString>

namespace rc::FCPLibraryAnalyzer {

// The extensions whose small files are checked for being links; their own
// list, not the program-wide media sets.
const QSet<QString> &smallLinkExtensions();

// Records of at most this many bytes are the only ones checked.
inline constexpr qint64 kSmallLinkMaxBytes = 4096;

// An original that is in fact a symbolic link left behind by a relocation:
// 1...4096 bytes, a listed extension (compared lower-cased), and lstat sees a
// link. Larger, empty or unmeasured records cost no system call.
bool isSmallLinkCandidate(const FCPMediaFile &original);
bool passesSmallLinkTest(const FCPMediaFile &original);

// The link record that replaces an original which passed the test: same id,
// url, name and kind; size unknown ("?", -1); the link's destination read
// again (absent when unreadable); no dates, no missing-reference or expected
// metadata.
FCPMediaFile rewrittenAsLink(const FCPMediaFile &original);

struct ReclassifiedRecord {
    StoredLibraryData record;
    // (name, former size) of each original that turned into a link, in list order.
    QList<FileIdentity> staleIdentities;
};

// The start-up pass over one stored record: small-link originals move to the
// end of the link list; the copy always carries version 9 and enrichment
// version 6, even when nothing moved.
ReclassifiedRecord reclassifySymlinks(const StoredLibraryData &record);

// A link of unknown size gets its destination's size, size text and dates;
// every other record, or one whose destination cannot be read, comes back
// unchanged.
FCPMediaFile refreshedSymlinkAttributes(const FCPMediaFile &file);
QList<FCPMediaFile> refreshFileAttributes(const QList<FCPMediaFile> &files);

// How many of the records are present on disk: missing references whose file
// has come back, and links whose destination exists with an extension of the
// record's own kind.
qint64 refreshFileExistence(const QList<FCPMediaFile> &files);

// The fresh list plus every previously known record that none of the fresh
// records stands for (by path, name-and-size, folder-kind-and-name, or
// path-and-name keys), sorted by name; an empty previous list returns the
// fresh list as it is.
QList<FCPMediaFile> reconcileFileIdentities(const QList<FCPMediaFile> &current,
                                            const QList<FCPMediaFile> &previous);

} // namespace rc::FCPLibraryAnalyzer
