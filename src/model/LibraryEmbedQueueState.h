#pragma once

#include "model/FCPMediaFile.h"
#include "model/LibraryEmbedMode.h"
#include "model/TransferFileStatus.h"

#include <QList>
#include <QString>
#include <QUuid>

namespace rc {

// One library link waiting to be embedded. Identified by id.
struct LibraryEmbedQueueItem {
    QUuid id;                 // the source file's id
    FCPMediaFile sourceFile;
    TransferFileStatus status = TransferFileStatus::pending();

    static LibraryEmbedQueueItem queued(const FCPMediaFile &file) { return {file.id, file, TransferFileStatus::pending()}; }
};

// The embed queue of the library selected on page 3. No identity, no
// equality; every field can change.
struct LibraryEmbedQueueState {
    QString libraryURL;
    QString libraryDisplayName;        // the library's file name without its extension
    bool mediaLocationIsInLibrary = true;
    QList<LibraryEmbedQueueItem> queue;
    FolderTransferState runState = FolderTransferState::idle();
    bool isExpanded = true;
    LibraryEmbedMode embedMode = LibraryEmbedMode::copy;
};

} // namespace rc
