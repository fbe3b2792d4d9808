#pragma once

// The file work of the folder structure store, on whatever thread calls it
// (the store runs it in background jobs, and on the main thread for its
// synchronous loads). Errors come back as readable texts for the store's log
// lines; a missing file is never an error.

#include "mediafolders/FolderStructureIndexEntry.h"
#include "mediafolders/FolderStructurePieces.h"
#include "model/CachedMediaFolderStructure.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <expected>
#include <optional>

namespace rc::structurefiles {

// Nothing when the file does not exist. A structure stored in pieces comes
// back whole; a piece missing or unreadable fails it.
// `stored` receives what the record names of its pieces.
std::expected<std::optional<CachedMediaFolderStructure>, QString> readStructure(const QString &path,
                                                                               StoredPieces *stored = nullptr);
// The folder ids of the index, in file order; empty when there is no index.
std::expected<QList<QUuid>, QString> readIndexIds(const QString &path);
// The legacy file's structures in array order; nothing when it does not exist.
std::expected<std::optional<QList<CachedMediaFolderStructure>>, QString> readLegacy(const QString &path);

// The structure file's bytes: the record's keyed form, made in pieces side
// by side (FolderStructureText). Nothing when a value cannot be written (a
// number that is not finite).
std::optional<QByteArray> encodeStructure(const CachedMediaFolderStructure &structure);
// A large structure in pieces (FolderStructurePieces.h), any other as one
// file of the record's keyed form.
// `stored` and `ahead` as writeStructurePieces takes them; pieces written
// ahead of a structure written whole go with its pieces' folder.
std::expected<void, QString> writeStructure(const QString &path, const CachedMediaFolderStructure &structure,
                                            StoredPieces *stored = nullptr, const StoredPieces *ahead = nullptr);
std::expected<void, QString> writeWholeStructure(const QString &path, const CachedMediaFolderStructure &structure);
std::expected<void, QString> writeIndex(const QString &path, const QList<FolderStructureIndexEntry> &entries);

// Turns the legacy file into one file per structure (named by the
// structure's own id in `directory`) and an index, then removes the legacy
// file; logs the outcome. Gives the converted structures, or none on any
// failure (files written before it stay; the legacy file stays unless its
// removal succeeded).
QList<CachedMediaFolderStructure> migrateLegacy(const QString &legacyPath, const QString &directory,
                                                const QString &indexPath);

QString structureFileName(const QUuid &folderId); // "<UPPER-CASE-UUID>.json"

} // namespace rc::structurefiles
