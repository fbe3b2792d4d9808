#pragma once

#include "analysis/AnalysisServices.h"
#include "analysis/MatchRules.h"
#include "core/CancellationToken.h"
#include "model/FolderAnalysisResult.h"
#include "model/MediaFolder.h"
#include "storage/ReverseIndexView.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace rc {

// One library's use of one folder file.
struct PerLibMatchEntry {
    QString libraryPath;
    QString libraryName;
    MatchedFile matchedFile;
};

// Such uses by folder file path; a file no library uses has no key.
struct PerLibMatchResult {
    QHash<QString, QList<PerLibMatchEntry>> matches;
    // The reuse keys of this library's files that folder files share.
    QSet<QString> sharedReuseKeys;
};

// The match summary of one subfolder and its batch descendants.
struct SubfolderMatchSummary {
    qint64 totalFiles = 0;
    qint64 usedFileCount = 0;
    qint64 reusableFileCount = 0;
    QStringList reusableFilePaths;
    QStringList libraryOrder; // library paths in the order first seen
    QHash<QString, QPair<QString, QList<MatchedFile>>> libraryMatchDict;

    void addLibraryFiles(const QString &libraryPath, const QString &name, const QList<MatchedFile> &files);
    void addLibraryFile(const QString &libraryPath, const QString &name, const MatchedFile &file);
    void add(const SubfolderMatchSummary &child);
};

// The folder side of a match: the folder files' paths and their volume keys.
// Paths are looked up by their canonical (NFC) text, so that a library
// written on a Mac (NFD names) still finds the file.
struct FolderSide {
    QHash<QString, QString> pathByCanonical; // canonical path -> folder path
    QHash<QString, QString> keyToPath;       // volume key -> folder path (one of them)
    // Byte size -> the lower-cased canonical names of folder files of that size: a
    // library file is tested for reuse by its size first, which rarely hits,
    // instead of building a million reuse keys.
    QMultiHash<qint64, QString> namesBySize;

    static FolderSide make(const QStringList &paths, const QHash<QString, QString> &keysByPath);
    // With the folder files' sizes, for the reuse test.
    void addReuseCandidates(const QList<MediaFile> &files);
    std::optional<QString> folderPath(const QString &libraryPath) const;
    // The folder file a library original names: by its path, then, outside
    // a bundle, by its volume key (another mount point of its volume).
    std::optional<QString> originalFolderPath(const FCPMediaFile &original, VolumeKeyResolver &keys) const;
    // The folder file a link's target names (a relative target resolved
    // against the link's folder, as the link resolution does): by its path,
    // then by its volume key. Nothing for a link without a target.
    std::optional<QString> linkFolderPath(const FCPMediaFile &link, VolumeKeyResolver &keys) const;
    // The reuse key of a library file when a folder file shares it.
    std::optional<QString> sharedReuseKey(const QString &libraryFileName, qint64 sizeBytes) const;
};

// The reuse keys that library files (originals and links) share with the
// folder files `side` was given as reuse candidates: only these can make a
// folder file reusable, and testing each library file by size first costs far
// less than keying every library file.
QSet<QString> sharedReuseKeys(const LibraryRecords &libraries, const FolderSide &side);

// The cross-library reverse index as one analysis saw it.
struct IndexSnapshot {
    MediaSourceReferenceIndex primary;   // path -> references
    MediaSourceReferenceIndex stableKey; // volume key -> references
    bool isEmpty() const { return primary.isEmpty() && stableKey.isEmpty(); }
};

// The analysis of media folders against the known libraries: one folder,
// one selected file, and the batch over many subfolders of one registered
// folder. Main thread; the matching itself runs on the thread pool over
// copies.
//
// Every form marks the folder's own file as used when a library reaches it
// through a volume key (another mount point of the same volume): the
// matched file's path is the folder file's path, never only the library's
// recorded one. Page 2 deletes files the analysis calls unused.
class FolderLibraryTracker
{
public:
    using RegisteredFolders = std::function<QList<MediaFolder>()>;

    FolderLibraryTracker(AnalysisServices services, RegisteredFolders folders);

    // ---- one folder ----
    QCoro::Task<FolderAnalysisResult> analyzeFolder(QString folderPath, LibraryRecords libraries,
                                                    CancellationToken token = CancellationToken::none());
    static std::optional<MediaFolder> findParentMediaFolder(const QString &folderPath,
                                                            const QList<MediaFolder> &folders);
    static QStringList collectMediaFileURLs(const QString &folderPath);
    // One library against the folder side; none when nothing matched or the
    // token was cancelled on entry.
    static std::optional<LibraryMatch> matchLibrary(const StoredLibraryData &library, const QString &libraryPath,
                                                    const FolderSide &side, VolumeKeyResolver &keys,
                                                    const CancellationToken &token);
    // The files among `files` that no library uses whose reuse key a
    // library file has (files without a known size are never reusable).
    static QStringList reusablePaths(const QList<MediaFile> &files, const QSet<QString> &used,
                                     const QSet<QString> &libraryKeys);

    // ---- one file ----
    struct FileAnswer {
        FolderAnalysisResult result;
        bool fromCache = false;
    };
    QCoro::Task<FileAnswer> analyzeFile(QString filePath, CancellationToken token = CancellationToken::none());
    QCoro::Task<FolderAnalysisResult> matchAgainstLibraries(QString filePath, CancellationToken token);
    QCoro::Task<QList<DuplicateFileInfo>> loadOrFindDuplicates(QString filePath);
    QList<DuplicateFileInfo> findDuplicates(const QString &filePath) const;
    // The matches of one library for the single path (keys computed afresh).
    static std::optional<LibraryMatch> matchLibraryForFile(const StoredLibraryData &library,
                                                           const QString &libraryPath, const QString &filePath,
                                                           const std::optional<QString> &fileKey,
                                                           VolumeKeyResolver &keys);

    // ---- a batch of subfolders ----
    struct BatchCallbacks {
        std::function<QCoro::Task<>(QString url, FolderAnalysisResult result)> onSubfolderAnalyzed;
        std::function<QCoro::Task<>(qint64 processed, qint64 total)> onSubfoldersProcessed;
        std::function<QCoro::Task<>(double fraction, QString message)> onProgress; // optional
    };
    struct BatchInput {
        MediaFolder folder;
        QStringList subfolderURLs;
        LibraryRecords libraries;
        QHash<QString, QDateTime> precomputedModDates;
        std::optional<IndexSnapshot> index;
        // The digest of `libraries`, recorded with every saved subfolder
        // record; computed when absent.
        std::optional<LibrarySnapshotID> librarySnapshot;
    };
    // A cancelled batch ends at its next step without saving or announcing
    // anything: its matches may be partial, and a partial match stored as
    // the subfolder's analysis would call used files unused.
    QCoro::Task<> analyzeBatch(BatchInput input, BatchCallbacks callbacks,
                               CancellationToken token = CancellationToken::none());
    static PerLibMatchResult matchLibraryForBatch(const QString &libraryPath, const StoredLibraryData &library,
                                                  const FolderSide &side, VolumeKeyResolver &keys);

    const AnalysisServices &services() const { return m_services; }

private:
    AnalysisServices m_services;
    RegisteredFolders m_folders;
};

// Files under `path` of a folder tree flattened in order (root files first).
QList<MediaFile> allFilesOf(const MediaFolder &folder);

} // namespace rc
