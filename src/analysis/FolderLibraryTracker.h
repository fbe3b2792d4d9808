#pragma once

#include "analysis/AnalysisServices.h"
#include "analysis/FolderSide.h"
#include "analysis/MatchRules.h"
#include "analysis/SingleFileAnalysis.h"
#include "analysis/SubfolderBatchAnalysis.h"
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

// The analysis of media folders against the known libraries: one folder
// here, one selected file (SingleFileAnalysis) and the batch over many
// subfolders of one registered folder (SubfolderBatchAnalysis) beside it.
// Main thread; the matching itself runs on the thread pool over copies.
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

    // The other two forms, over the same services.
    SingleFileAnalysis &fileAnalysis() { return m_fileAnalysis; }
    SubfolderBatchAnalysis &batchAnalysis() { return m_batchAnalysis; }

    const AnalysisServices &services() const { return m_services; }

private:
    AnalysisServices m_services;
    RegisteredFolders m_folders;
    SingleFileAnalysis m_fileAnalysis;
    SubfolderBatchAnalysis m_batchAnalysis;
};

} // namespace rc
