#pragma once

#include "analysis/AnalysisServices.h"
#include "analysis/MatchRules.h"
#include "core/CancellationToken.h"
#include "model/FolderAnalysisResult.h"
#include "model/MediaFolder.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace rc {

// The analysis of one selected file against the known libraries: its stored
// answer while the file is unchanged, else the reverse index or, without
// one, every library record; and the file's duplicates in the registered
// folders. Main thread; the matching runs on the thread pool over copies.
class SingleFileAnalysis
{
public:
    using RegisteredFolders = std::function<QList<MediaFolder>()>;

    SingleFileAnalysis(AnalysisServices services, RegisteredFolders folders);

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

private:
    AnalysisServices m_services;
    RegisteredFolders m_folders;
};

} // namespace rc
