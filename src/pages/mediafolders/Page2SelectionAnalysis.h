#pragma once

#include "core/CancellationToken.h"
#include "core/Clock.h"
#include "model/FolderAnalysisResult.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <utility>

namespace rc {

class FileUsageService;
class FolderAnalysisStorageManager;
class MediaFoldersService;
class P2RestartProfiler;
class Page2Duplicates;
class Page2ExistenceChecks;
class Page2LibraryMatches;
class Page2RegisteredFolders;
class Page2Selection;

// The analysis of what page 2 has selected. A folder's stored analysis is
// served from memory, else by one background lookup per selection; a
// file's from its folder's stored analysis, its own, or a one-file analysis.
// An answer lands only while the selection is still the one it was started
// for: a late one would show, and offer the unused files of, the previous
// selection under the new one. A QObject of the GUI thread; its coroutines
// hold it through a QPointer.
class Page2SelectionAnalysis : public QObject
{
    Q_OBJECT
public:
    struct Services {
        FolderAnalysisStorageManager &analyses;
        P2RestartProfiler &profiler;
        MediaFoldersService &registry;
        FileUsageService &usage;
        Clock &clock;
        // The analysis repository's one-file analysis, which also announces
        // its result on the bus (empty: the empty result).
        std::function<QCoro::Task<FolderAnalysisResult>(QString fileURL)> analyzeFileUsage;
        // Whether the path caches know the folder's volume key already, for
        // the restart profile (empty: not known).
        std::function<bool(const QString &folderURL)> isVolumeKeyCached;
    };

    Page2SelectionAnalysis(Services services, Page2RegisteredFolders &registered, Page2Selection &selection,
                           Page2LibraryMatches &matches, Page2ExistenceChecks &existence,
                           Page2Duplicates &duplicates, QObject *parent = nullptr);
    ~Page2SelectionAnalysis() override;
    Q_DISABLE_COPY(Page2SelectionAnalysis)

    // ---- the selected folder ----
    // The keyboard goes back to the folder list, the folder is analysed and
    // checked for existence.
    void selectFolder(const QString &folderURL);
    void analyzeFolder(const QString &folderURL);
    void applyStoredFolderAnalysis(const FolderAnalysisResult &result, const QString &folderURL,
                                   std::optional<QDateTime> analysedAt);
    // A folder's analysis read for its row: shown when it is (or becomes)
    // the selected folder, else only counted into the usage.
    void applyAnalysisUpdate(const QString &folderURL, const FolderAnalysisResult &result);
    // The bus's finished analysis of a folder, shown while it is selected.
    void applyCompletedAnalysis(const QString &url, const FolderAnalysisResult &result);

    // ---- the selected file ----
    void analyzeFile(const QString &fileURL);

    // Until the usage service has finished initialising.
    QCoro::Task<> waitForUsageInitialization();

    // The selection was hidden: its analyses end and are forgotten.
    void dropRunningAnalyses();
    // The page's teardown: the analyses end.
    void cancelAll();

signals:
    // A background stored-analysis lookup has answered (published or
    // dropped).
    void storedFolderLookupFinished(const QString &folderURL);
    void fileAnalysisFinished(const QString &fileURL);

private:
    QCoro::Task<> runStoredFolderLookup(QString folderURL, QString spanName, CancellationToken token);
    QCoro::Task<std::optional<std::pair<FolderAnalysisResult, QDateTime>>> loadStoredFolderAnalysis(QString folderURL);
    QCoro::Task<> updateUsedPathsAfterUsageInitialization(FolderAnalysisResult result);
    QCoro::Task<> runFileAnalysis(QString folderURL, QString filePath, QString fileURL, CancellationToken token);

    Services m_services;
    Page2RegisteredFolders &m_registered;
    Page2Selection &m_selection;
    Page2LibraryMatches &m_matches;
    Page2ExistenceChecks &m_existence;
    Page2Duplicates &m_duplicates;
    // Analysis of the selected folder, including the background load of its
    // stored analysis after a memory miss.
    std::optional<CancellationToken> m_folderAnalyzeTask;
    // The stored-analysis lookup that holds isAnalyzing, while it runs.
    std::optional<CancellationToken> m_pendingFolderLookup;
    std::optional<CancellationToken> m_fileAnalyzeTask;
    std::optional<CancellationToken> m_backgroundFolderAnalysisTask;
};

} // namespace rc
