#pragma once

#include "model/FCPMediaFile.h"
#include "model/LibrarySortOrder.h"

#include <QCollatorSortKey>
#include <QHash>
#include <QList>

#include <vector>

namespace rc {

class AppPreferences;

// Finder-order keys of file names kept between sorts, so that a record that
// comes back with the same names (a storage update, a refilter, another
// sort field) costs hash lookups instead of collation. The owner's thread
// only; it forgets everything once it holds more than kLimit names.
class MediaSortKeyCache
{
public:
    static constexpr qsizetype kLimit = 400000;

    // The key of each file's name, in the files' order. Valid until the next
    // call: names not seen yet are collated (in parallel chunks) and kept.
    std::vector<const QCollatorSortKey *> keysFor(const QList<FCPMediaFile> &files);

private:
    QHash<QString, QCollatorSortKey> m_keys;
};

// The order of page 1's media lists: every video before every audio file
// before every image, whatever the direction; within a kind by the sort
// field (names in the Finder's order; a missing date counts as the distant
// past, equal dates fall back to the names ascending). Stable: files equal on
// every key keep their input order. Pure; any thread.
QList<FCPMediaFile> sortMediaFiles(QList<FCPMediaFile> files, LibrarySortField field,
                                   LibrarySortDirection direction, MediaSortKeyCache *keys = nullptr);
// The same with the field and direction the preferences hold now.
QList<FCPMediaFile> sortMediaFiles(QList<FCPMediaFile> files, const AppPreferences &preferences,
                                   MediaSortKeyCache *keys = nullptr);

} // namespace rc
