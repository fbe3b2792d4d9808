#pragma once

// The pieces of a folder's structure written while the folder is still being
// walked. Saving a new folder of 500,000 entries writes and syncs a hundred
// megabytes, at the disk's own pace; begun after the walk, that is all added
// to the scan. Each top-level subfolder is converted to its stored form once
// it and every subfolder before it in tree order are walked, and each run the
// save would cut from them (RunsAhead) is written as its piece at once; told
// that the walk has ended, the last run too. The save then takes every piece
// written ahead whose run it cuts the same and whose file is there, and writes
// the others; a piece it does not take goes with the pieces no record names.
//
// A piece file is named by its text and never written with another, and the
// record naming it is written only after the save has synced their folder:
// one written ahead is harmless to the record in place. A scan that ends
// without a save hands its pieces to MediaFolderStructureStorageManager::
// discardPiecesAhead, which removes those this wrote and no record names.
//
// A piece that cannot be written stops the writing ahead: the save writes
// what is left and fails, as it always did, if the disk still refuses.
//
// Thread-safe: the walk's workers hand in the subfolders; the conversion
// runs on a thread of its own, the writes on a few others.

#include "core/CancellationToken.h"
#include "mediafolders/FolderStructurePieces.h"
#include "model/MediaSubfolder.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace rc {

class StructurePiecesAhead
{
public:
    // A top-level subfolder's stored form as the save's conversion makes it.
    using Convert = std::function<CachedMediaSubfolder(const MediaSubfolder &subfolder)>;

    // `structurePath`: the folder's structure file; `root`: the folder path
    // its save will record (the pieces' file records are written below it,
    // and a save of another path takes none of them). Nothing is written
    // once `token` is cancelled.
    StructurePiecesAhead(QString structurePath, QString root, Convert convert,
                         CancellationToken token = CancellationToken::none());
    // Waits for the work on its way.
    ~StructurePiecesAhead();
    Q_DISABLE_COPY_MOVE(StructurePiecesAhead)

    // The walk's hook: the subfolder at `index` of the `count` top-level
    // subfolders in tree order is walked. Any thread, any order, each index
    // once.
    void topSubfolderWalked(qsizetype index, qsizetype count, const MediaSubfolder &subfolder);

    // The top-level subfolders converted so far (the first ones in tree
    // order), for the save's conversion to share.
    QList<CachedMediaSubfolder> converted() const;

    // Waits until the subfolders handed in so far are converted and their
    // runs written (or given up). Blocks, as finish() does.
    void settle();

    // The walk has ended: what it handed in and is not converted yet is
    // converted here, in tree order, and when every top-level subfolder is
    // converted the last run goes to be written too. Returns once
    // converted() holds them, the writes still on their way (so that the
    // save's conversion and those writes go side by side). Blocks.
    void walkEnded();

    struct Written {
        // Every piece written ahead or found there, with its run.
        structurefiles::StoredPieces pieces;
        // Those files this wrote (the others were there before).
        QStringList created;
        std::optional<QString> failure;
    };
    // No more pieces: waits for those on their way and gives what was
    // written. Blocks: a worker's call, never the main thread's. Again and
    // again the same.
    Written finish();

    // What the workers share with it (they may outlast a call).
    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace rc
