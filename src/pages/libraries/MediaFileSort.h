#pragma once

#include "model/FCPMediaFile.h"
#include "model/LibrarySortOrder.h"

#include <QCollatorSortKey>
#include <QHash>
#include <QList>
#include <QStringList>

#include <functional>

#include <vector>

namespace rc {

class AppPreferences;

// The Finder order of file names. Names of printable ASCII are keyed anew
// at each sort (their keys cost less than looking them up); other names'
// collator keys are kept between sorts as ranks, so that a record that
// comes back with the same names (a storage update, a refilter, another
// sort field) costs a hash lookup per such file and integer comparisons
// instead of collation. The owner's thread only; it forgets everything once
// it holds more than kLimit names.
class MediaSortKeyCache
{
public:
    static constexpr qsizetype kLimit = 400000;

    // The rank of the name of files[i] for each i of `subset`, in that order:
    // one name goes before another exactly when its rank is lower, and names
    // the Finder's order holds equal have equal ranks. Ranks are only
    // comparable within one call: names not seen yet are keyed (in
    // parallel chunks) and ranked among the known ones.
    std::vector<int> ranksFor(const QList<FCPMediaFile> &files, const std::vector<qsizetype> &subset);

private:
    void rankNewNames(const QStringList &names);

    QHash<QString, qsizetype> m_slots;
    std::vector<QCollatorSortKey> m_keys; // by slot
    std::vector<int> m_ranks;             // by slot
    std::vector<qsizetype> m_order;       // the slots by key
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
// The files that `keep` accepts, sorted as above with the preferences' field
// and direction; each kept file is copied once.
QList<FCPMediaFile> sortMediaFiles(const QList<FCPMediaFile> &files,
                                   const std::function<bool(const FCPMediaFile &)> &keep,
                                   const AppPreferences &preferences, MediaSortKeyCache *keys = nullptr);

} // namespace rc
