#pragma once

#include "fileops/DuplicateTrackerHooks.h"
#include "storage/StoredLibraryData.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <optional>

namespace rc {

class CrossAnalysisService;
class FCPLibraryStorageManager;
class LibraryEventBus;

// One library touched by a rename, as it was before.
struct LibraryMigration {
    QString libraryURL;
    StoredLibraryData oldData;
    QSet<QUuid> affectedFileIds; // the links whose target was the old path
    QStringList symlinkPaths;    // their own places, in link order
    QSet<QUuid> migratedFileIds; // those whose link now points at the new path
};

struct ExternalRenameResult {
    bool success = false;
    QString path; // the new path on success, else the old one
    QList<LibraryMigration> migrations;
    std::optional<QString> errorMessage;
    // library path -> the links left leading to a place the file has left,
    // in link order.
    QHash<QString, QList<QUuid>> brokenLinksByLibrary;
};

// Renames a media file outside the libraries and migrates every library
// whose links pointed at it. Main thread; the scan of the records and the
// link swaps run in background tasks.
//
// A link counts as pointing at the old path when its destination, resolved
// against its folder, leads to the place the file had: the old path itself,
// or the same name in another spelling of its folder (a linked folder, a
// link to a link) (SameFileIndex); only the links whose swap succeeded
// are rewritten in the stored record, so the record never claims a link the
// disk does not have. When a link still naming the old path cannot follow,
// the rename is undone (the file and the links that moved go back) and
// reported as a failure, so that no link is left leading nowhere. Each
// migrated record is saved, announced on `eventBus` and, with an `index`,
// indexed anew (null: no index to follow).
namespace ExternalFileRenameService {

// What a rename writes to and tells; each must outlive the rename.
struct Services {
    FCPLibraryStorageManager &store;
    LibraryEventBus &eventBus;
    DuplicateTrackerHooks tracker;
    CrossAnalysisService *index = nullptr;
};

QCoro::Task<ExternalRenameResult> renameExternalFile(QString oldPath, QString newName, qint64 sizeBytes,
                                                     Services services);

} // namespace ExternalFileRenameService
} // namespace rc
