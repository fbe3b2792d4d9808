#pragma once

#include "storage/FCPLibraryStorageManager.h"

#include <QHash>
#include <QList>
#include <QUuid>
#include <QSet>
#include <QStringList>

namespace rc {

// Which stored libraries link to each of a few files, as their links stand
// on disk now: a link is read at its place in the bundle and its destination
// resolved against the link's folder, so an absolute, a relative, a linked
// folder's and a decomposed spelling all lead to the same file
// (SameFileIndex), and a record that has not caught up with a re-pointed
// link cannot hide it. A link whose place cannot be reached (its drive is
// not mounted) cannot be read: its stored destination, the last one known,
// answers for it, and the answer says so. A place that holds no link any
// more (embedded, removed) links to nothing.
//
// Reads the disk: any thread but the GUI's.
struct LinkingLibraries {
    // Per file, in the order asked: the store keys of the libraries whose
    // links lead to it.
    QList<QSet<QString>> byFile;
    // Per file: whether some link was judged by its stored destination only.
    QList<bool> judgedByRecord;
    // Per library (store key): the ids of its links that lead to one of them.
    QHash<QString, QSet<QUuid>> linkIdsByLibrary;

    // `ignoredLinks`: link places not to count (the ones an embed just
    // replaced by their copies).
    static LinkingLibraries find(const FCPLibraryStorageManager::Records &records, const QStringList &files,
                                 const QSet<QString> &ignoredLinks = {});
};

} // namespace rc
