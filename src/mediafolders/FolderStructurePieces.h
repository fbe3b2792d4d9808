#pragma once

// A large folder's structure stored in pieces, so that a rescan that changed
// a few folders rewrites those pieces and not the whole tree (a folder of
// 500,000 entries has a structure of a hundred megabytes).
//
// "<ID>.json" stays the structure record. Runs of sibling subfolders of at
// most a few thousand records each go to files of their own in
// "<ID>.pieces/" beside it, and in their place the record holds one entry
// whose `storedIn` names the piece. A piece's file name is a hash of its
// text: a piece whose text was written before is there already (taken only
// once the file's content is compared equal; another text under the name
// takes the next name), and a file is never written again with other
// content, so the record only ever names complete pieces (they are synced
// before the record is replaced) and a crash leaves at most unreferenced
// ones, which the next write removes. Any name of that form reads, whatever
// hash made it. The
// runs end where a subfolder's name says (and at the size bound), so a
// folder added or removed moves no boundary beyond the next such name.
//
// A piece's file records leave out what their paths give (FileRecordsBelow,
// below the structure's folder path), so a piece is taken into a record only
// of that same folder path; pieces with their records whole, as they were
// first written, read as ever.
//
// A structure small enough is one file as before, and any structure file
// without pieces reads as it always did. A new folder's pieces are mostly
// written while it is still walked (StructurePiecesAhead.h), the record
// after the walk as ever.

#include "model/CachedMediaFolderStructure.h"

#include <QString>
#include <QStringList>

#include <expected>
#include <functional>
#include <memory>

namespace rc::structurefiles {

// "<path without .json>.pieces": the folder of the pieces of the structure
// file at `structurePath`.
QString piecesDirectory(const QString &structurePath);

// What a record on disk names: each piece's file name and the run it holds.
// A writer that keeps it from the last write (or read) of a folder's record
// encodes again only the runs that differ from it.
struct StoredPieces {
    QStringList names;
    QList<QList<CachedMediaSubfolder>> runs;
    // The folder the pieces' file records were written below
    // (FileRecordsBelow): only a structure of that folder path names them.
    QString root;
};

// Whether `structure` is stored in pieces: its subfolders hold more records
// than a few pieces' worth.
bool belongsInPieces(const CachedMediaFolderStructure &structure);

// Writes `structure` to `structurePath` in pieces, then removes the pieces no
// longer named. Every file through the atomic writer; a failure leaves the
// former record, and every piece it names, as they were. `stored`, when
// given, says what the record on disk names and then what the new one names
// (nothing when it was written whole); a failure leaves it as it was.
// `ahead`: pieces written ahead of this save (RunsAhead), taken like
// the stored ones where their runs are equal and their files there; the
// rest of them go with the other pieces no longer named.
std::expected<void, QString> writeStructurePieces(const QString &structurePath,
                                                  const CachedMediaFolderStructure &structure,
                                                  StoredPieces *stored = nullptr,
                                                  const StoredPieces *ahead = nullptr);

// The runs the save of a structure cuts, found while the structure's
// top-level subfolders come one at a time in tree order: the save of a
// structure that begins with them cuts these same runs (and names their
// pieces alike, by their text). Each run is given once it is final, and
// only once the subfolders given are too many for one file; the last one
// stays open until the structure ends. One thread at a time.
class RunsAhead
{
public:
    explicit RunsAhead(std::function<void(QList<CachedMediaSubfolder> run)> completed);
    ~RunsAhead();
    Q_DISABLE_COPY_MOVE(RunsAhead)

    void add(const CachedMediaSubfolder &topLevel);
    // Every top-level subfolder was added: the last run is final too, and
    // given when the structure goes in pieces.
    void end();

private:
    void release(QList<CachedMediaSubfolder> run);

    struct State;
    std::unique_ptr<State> m_state;
};

// One piece in `directory`: its text made (its file records below `root`,
// the structure's folder path) and named, and written (synced, the folder
// not) unless a file of that name holds that text already. Gives the name;
// `created` tells whether this call wrote the file. Any thread.
std::expected<QString, QString> writePiece(const QString &directory, const QString &root,
                                           const QList<CachedMediaSubfolder> &run, bool *created);

// Puts the runs of the pieces named in `structure` (read from
// `structurePath`) back in their places. A piece that is missing or cannot
// be decoded fails the whole structure.
// `stored` receives what the record names.
std::expected<void, QString> joinPieces(const QString &structurePath, CachedMediaFolderStructure &structure,
                                        StoredPieces *stored = nullptr);

// Removes the pieces of the structure file at `structurePath` (after it was
// written whole), or the file and its pieces; a missing one is no failure.
void removeStructurePieces(const QString &structurePath);
void removeStructureFiles(const QString &structurePath);

} // namespace rc::structurefiles
