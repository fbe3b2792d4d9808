#pragma once

#include "model/MediaFile.h"

#include <QString>
#include <QUuid>

#include <optional>
#include <variant>

namespace rc {

// How adding one new file to the tree of the registered folder that holds it
// ended. `parentSubfolderPath` is absent when the file joined the folder's own
// top-level files.
struct FileAppended {
    QUuid folderId;
    std::optional<QString> parentSubfolderPath;
    MediaFile mediaFile;
};
struct FileAlreadyTracked {
    QUuid folderId;
};
struct NoOwningFolder {};
struct UnsupportedExtension {};
using AppendResult = std::variant<FileAppended, FileAlreadyTracked, NoOwningFolder, UnsupportedExtension>;

// How removing one file from its folder's tree ended.
struct FileRemoved {
    QUuid folderId;
    std::optional<QString> parentSubfolderPath;
    MediaFile removedFile;
};
struct FileNotTracked {};
using RemoveResult = std::variant<FileRemoved, FileNotTracked, NoOwningFolder>;

} // namespace rc
