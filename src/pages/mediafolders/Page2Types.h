#pragma once

#include "model/FCPMediaFile.h"
#include "model/FolderAnalysisResult.h"
#include "model/MediaFile.h"
#include "model/MediaFolder.h"
#include "model/MediaSubfolder.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>
#include <variant>

namespace rc {

// Which list of page 2 the keyboard commands go to.
enum class Page2Section { folderList, libraryMatches };

// A folder's children in display order (empty subfolders left out).
struct SortedChildren {
    QList<MediaSubfolder> subfolders;
    QList<MediaFile> files;
};

// The file selection a collapse hid, kept to be shown again when the file's
// row comes back.
struct HiddenFileSelectionSnapshot {
    QString fileURL;
    std::optional<MediaFile> selectedMediaFile;
    std::optional<FCPMediaFile> cachedFCPMediaFile;
    std::optional<QString> selectedFolderURL;
    FolderAnalysisResult analysisResult;
};

// The selected folder: a registered root, or a subfolder below one.
struct SelectedFolderTarget {
    struct Root {
        QUuid rootId;
    };
    struct Subfolder {
        QUuid folderId;
        QString path;
    };
    std::variant<Root, Subfolder> target;
};

// The deletion sheet to present.
struct UnusedDeletionRequest {
    QUuid id;
    QList<MediaFile> files;
    bool permanentDelete = false;
    QString folderURL; // the folder whose shown analysis offered the files
};

struct FolderPreloadTarget {
    QString url;
    std::optional<qint64> totalFileCount;
};

struct FolderPreloadPlan {
    QUuid folderId;
    QList<FolderPreloadTarget> targets; // the root first
};

struct FolderPreloadResult {
    QUuid folderId;
    qint64 loadedCount = 0;      // targets known empty or found in the store
    qint64 totalPathsLoaded = 0; // matched paths read, per target
    QSet<QString> usedPaths;
    qint64 cacheHitCount = 0;
    qint64 analyzedCount = 0; // nothing is analysed by a preload
};

// One row of page 2's folder list. Identified by `id`, the path of what the
// row shows; `parentFolderId` is always the registered root's id.
struct FolderListItem {
    enum class Kind { rootFolder, subfolder, file };

    QString id;
    int depth = 0;
    Kind kind = Kind::rootFolder;
    // What the row shows, by kind; the values share their trees. A root's
    // folder is held once for all its rows' sake: a folder value is several
    // times the size of a file's, and the list holds a row per file.
    std::variant<std::shared_ptr<const MediaFolder>, MediaSubfolder, MediaFile> payload;
    QUuid parentFolderId;
    bool isUsed = false;
    bool isReusable = false;
    std::optional<QString> driveName;
    std::optional<QString> volumeRootIcon;

    const MediaFolder *folder() const
    {
        const auto *held = std::get_if<std::shared_ptr<const MediaFolder>>(&payload);
        return held ? held->get() : nullptr;
    }
    const MediaSubfolder *subfolder() const { return std::get_if<MediaSubfolder>(&payload); }
    const MediaFile *file() const { return std::get_if<MediaFile>(&payload); }

    // Whether the row would draw the same: what it shows and its marks.
    bool sameRow(const FolderListItem &other) const
    {
        return id == other.id && depth == other.depth && kind == other.kind && isUsed == other.isUsed
            && isReusable == other.isReusable && driveName == other.driveName
            && volumeRootIcon == other.volumeRootIcon;
    }
};

// The empty analysis result that clears the pane.
const FolderAnalysisResult &emptyFolderAnalysisResult();

} // namespace rc
