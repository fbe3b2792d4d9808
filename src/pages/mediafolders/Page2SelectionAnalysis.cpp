#include "pages/mediafolders/Page2SelectionAnalysis.h"

#include "core/PathComponents.h"
#include "pages/mediafolders/Page2Duplicates.h"
#include "pages/mediafolders/Page2ExistenceChecks.h"
#include "pages/mediafolders/Page2LibraryMatches.h"
#include "pages/mediafolders/Page2RegisteredFolders.h"
#include "pages/mediafolders/Page2Selection.h"
#include "repositories/FileUsageService.h"
#include "repositories/MediaFoldersService.h"
#include "storage/FolderAnalysisStorageManager.h"
#include "storage/P2RestartProfiler.h"

#include <QPointer>

namespace rc {

namespace {

QString lastComponent(const QString &url)
{
    return url.section(u'/', -1, -1, QString::SectionSkipEmpty);
}

QString spanNameFor(const QString &url)
{
    return QStringLiteral("analyzeFolder.") + lastComponent(url);
}

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

Page2SelectionAnalysis::Page2SelectionAnalysis(Services services, Page2RegisteredFolders &registered,
                                               Page2Selection &selection, Page2LibraryMatches &matches,
                                               Page2ExistenceChecks &existence, Page2Duplicates &duplicates,
                                               QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_registered(registered)
    , m_selection(selection)
    , m_matches(matches)
    , m_existence(existence)
    , m_duplicates(duplicates)
{
}

Page2SelectionAnalysis::~Page2SelectionAnalysis()
{
    for (std::optional<CancellationToken> *task : {&m_folderAnalyzeTask, &m_fileAnalyzeTask})
        if (*task)
            (*task)->cancel();
}

void Page2SelectionAnalysis::selectFolder(const QString &folderURL)
{
    m_selection.clearCollapsedHiddenFileSelection();
    m_matches.leaveSection();
    analyzeFolder(folderURL);
    m_existence.checkExistence(folderURL, Page2ExistenceChecks::SelectionKind::folder);
}

void Page2SelectionAnalysis::analyzeFolder(const QString &folderURL)
{
    if (m_folderAnalyzeTask)
        m_folderAnalyzeTask->cancel();
    if (m_fileAnalyzeTask)
        m_fileAnalyzeTask->cancel();
    if (m_backgroundFolderAnalysisTask) {
        m_backgroundFolderAnalysisTask->cancel();
        m_backgroundFolderAnalysisTask.reset();
    }
    // The lookup cancelled above no longer answers, so it cannot end the
    // analysing state it raised: whatever this selection finds ends it.
    const bool lookupWasPending = m_pendingFolderLookup.has_value();
    m_pendingFolderLookup.reset();

    m_selection.setSelectedFolderURL(folderURL);
    m_selection.setSelectedFileURL(std::nullopt);
    m_selection.setSelectedMediaFile(std::nullopt);
    m_selection.setCachedFCPMediaFile(std::nullopt);

    if (m_selection.missingPaths().contains(folderURL)) {
        m_selection.clearAnalysisPane();
        m_selection.setIsAnalyzing(false);
        m_selection.setLastAnalyzedAt(std::nullopt);
        return;
    }

    const QString span = spanNameFor(folderURL);
    const bool stableKeyCached = m_services.isVolumeKeyCached && m_services.isVolumeKeyCached(folderURL);
    const bool structureRestored = m_services.registry.isFolderStructureRestored();
    m_services.profiler.begin(span, {{QStringLiteral("path"), folderURL},
                                     {QStringLiteral("structureRestored"), flag(structureRestored)},
                                     {QStringLiteral("storagePreloaded"), flag(m_services.analyses.isLoaded())},
                                     {QStringLiteral("stableKeyCached"), flag(stableKeyCached)}});

    const std::optional<StoredFolderAnalysis> record = m_services.analyses.getFromMemory(folderURL, true);
    if (!record) {
        m_services.profiler.mark(span + QStringLiteral(".syncMiss"));
        m_selection.setIsAnalyzing(true);
        CancellationToken token;
        m_folderAnalyzeTask = token;
        m_pendingFolderLookup = token;
        runStoredFolderLookup(folderURL, span, token);
        return;
    }

    applyStoredFolderAnalysis(record->analysisResult, folderURL, record->storedAt);
    m_services.profiler.end(span, {{QStringLiteral("stage"), QStringLiteral("syncHit")},
                                   {QStringLiteral("totalFiles"), QString::number(record->analysisResult.totalFiles)},
                                   {QStringLiteral("usedFiles"), QString::number(record->analysisResult.usedFiles)}});
    if (lookupWasPending)
        m_selection.setIsAnalyzing(false);
    if (m_services.usage.isInitializing()) {
        CancellationToken token;
        m_folderAnalyzeTask = token;
        updateUsedPathsAfterUsageInitialization(record->analysisResult);
    }
}

QCoro::Task<> Page2SelectionAnalysis::runStoredFolderLookup(QString folderURL, QString spanName,
                                                            CancellationToken token)
{
    QPointer<Page2SelectionAnalysis> self(this);
    std::optional<std::pair<FolderAnalysisResult, QDateTime>> found = co_await loadStoredFolderAnalysis(folderURL);
    if (!self)
        co_return;
    // A lookup that answers after the user moved on would show, and offer
    // the unused files of, the previous selection under the new one.
    if (token.isCancelled() || m_selection.selectedFolderURL() != folderURL || m_selection.selectedFileURL()) {
        emit storedFolderLookupFinished(folderURL);
        co_return;
    }
    if (m_pendingFolderLookup == token)
        m_pendingFolderLookup.reset();
    P2RestartProfiler &profiler = m_services.profiler;
    if (found) {
        const FolderAnalysisResult stored = found->first;
        applyStoredFolderAnalysis(stored, folderURL, found->second);
        m_selection.setIsAnalyzing(false);
        profiler.end(spanName, {{QStringLiteral("stage"), QStringLiteral("asyncHit")},
                                {QStringLiteral("totalFiles"), QString::number(stored.totalFiles)},
                                {QStringLiteral("usedFiles"), QString::number(stored.usedFiles)}});
        profiler.flush();
        emit storedFolderLookupFinished(folderURL);
        if (m_services.usage.isInitializing()) {
            co_await waitForUsageInitialization();
            if (self)
                m_services.usage.updateUsedPaths(stored);
        }
        co_return;
    }
    const bool phase3 = m_registered.isPhase3InProgress(folderURL);
    profiler.end(spanName, {{QStringLiteral("stage"), QStringLiteral("totalMiss")},
                            {QStringLiteral("phase3InProgress"), flag(phase3)}});
    profiler.flush();
    if (!phase3) {
        m_selection.clearAnalysisPane();
        m_selection.setLastAnalyzedAt(std::nullopt);
        m_selection.setIsAnalyzing(false);
    }
    emit storedFolderLookupFinished(folderURL);
}

QCoro::Task<std::optional<std::pair<FolderAnalysisResult, QDateTime>>>
Page2SelectionAnalysis::loadStoredFolderAnalysis(QString folderURL)
{
    std::optional<StoredFolderAnalysis> record = co_await m_services.analyses.getStoredAsync(folderURL);
    if (!record)
        co_return std::nullopt;
    co_return std::make_pair(std::move(record->analysisResult), record->storedAt);
}

void Page2SelectionAnalysis::applyStoredFolderAnalysis(const FolderAnalysisResult &result, const QString &folderURL,
                                               std::optional<QDateTime> analysedAt)
{
    FolderAnalysisResult corrected = result;
    const std::optional<qint64> count = m_registered.cachedTotalFileCount(folderURL);
    if (count && *count > 0) {
        corrected.totalFiles = *count;
        if (*count != result.totalFiles)
            corrected.usedFiles = std::min(result.usedFiles, *count);
    }
    m_selection.setAnalysisResult(corrected);
    m_selection.rebuildLibraryMatchMaps();
    m_selection.setLastAnalyzedAt(std::move(analysedAt));
    m_services.usage.updateUsedPaths(corrected);
    m_duplicates.attachFolderDuplicates(folderURL);
}

void Page2SelectionAnalysis::applyAnalysisUpdate(const QString &folderURL, const FolderAnalysisResult &result)
{
    if (m_selection.selectedFolderURL() && *m_selection.selectedFolderURL() != folderURL) {
        m_services.usage.updateUsedPaths(result);
        return;
    }
    if (!m_selection.selectedFolderURL())
        m_selection.setSelectedFolderURL(folderURL);
    applyStoredFolderAnalysis(result, folderURL, std::nullopt);
}

QCoro::Task<> Page2SelectionAnalysis::updateUsedPathsAfterUsageInitialization(FolderAnalysisResult result)
{
    QPointer<Page2SelectionAnalysis> self(this);
    co_await waitForUsageInitialization();
    if (self)
        m_services.usage.updateUsedPaths(result);
}

void Page2SelectionAnalysis::applyCompletedAnalysis(const QString &url, const FolderAnalysisResult &result)
{
    if (m_selection.selectedFolderURL() != url)
        return;
    m_selection.setAnalysisResult(result);
    m_selection.rebuildLibraryMatchMaps();
    m_selection.setLastAnalyzedAt(m_services.clock.now());
    m_selection.setIsAnalyzing(false);
    m_duplicates.attachFolderDuplicates(url);
}

void Page2SelectionAnalysis::analyzeFile(const QString &fileURL)
{
    if (m_folderAnalyzeTask)
        m_folderAnalyzeTask->cancel();
    if (m_fileAnalyzeTask)
        m_fileAnalyzeTask->cancel();
    // The folder lookup cancelled above no longer ends the analysing state.
    if (m_pendingFolderLookup) {
        m_pendingFolderLookup.reset();
        m_selection.setIsAnalyzing(false);
    }
    m_selection.setSelectedFolderURL(std::nullopt);

    const QString folderURL = parentFolderPath(fileURL);
    auto show = [&](const FolderAnalysisResult &fileResult, const std::optional<FolderAnalysisResult> &folder) {
        m_selection.applyFileAnalysis(fileResult, fileURL, fileURL, folder);
        m_services.usage.updateUsedPaths(fileResult);
        if (m_services.usage.isInitializing()) {
            CancellationToken token;
            m_fileAnalyzeTask = token;
            updateUsedPathsAfterUsageInitialization(fileResult);
        }
    };
    if (const std::optional<StoredFolderAnalysis> folder = m_services.analyses.getFromMemory(folderURL, true)) {
        show(filterLibraryMatches(fileURL, folder->analysisResult.libraryMatches), folder->analysisResult);
        return;
    }
    if (const std::optional<StoredFolderAnalysis> record = m_services.analyses.getFromMemory(fileURL, true)) {
        show(record->analysisResult, std::nullopt);
        return;
    }
    m_selection.setIsAnalyzingFile(true);
    CancellationToken token;
    m_fileAnalyzeTask = token;
    runFileAnalysis(folderURL, fileURL, fileURL, token);
}

QCoro::Task<> Page2SelectionAnalysis::runFileAnalysis(QString folderURL, QString filePath, QString fileURL,
                                              CancellationToken token)
{
    QPointer<Page2SelectionAnalysis> self(this);
    auto end = [&] {
        m_selection.setIsAnalyzingFile(false);
        emit fileAnalysisFinished(fileURL);
    };
    if (token.isCancelled()) {
        end();
        co_return;
    }
    // A stored record that answers after the user moved on belongs to the
    // previous file: it only ends the analysing state.
    auto stillCurrent = [&] { return !token.isCancelled() && m_selection.selectedFileURL() == fileURL; };

    std::optional<StoredFolderAnalysis> folder = co_await m_services.analyses.getStoredAsync(folderURL);
    if (!self)
        co_return;
    std::optional<FolderAnalysisResult> stored;
    std::optional<FolderAnalysisResult> folderResult;
    if (folder) {
        stored = filterLibraryMatches(filePath, folder->analysisResult.libraryMatches);
        folderResult = folder->analysisResult;
    } else {
        std::optional<StoredFolderAnalysis> record = co_await m_services.analyses.getStoredAsync(fileURL);
        if (!self)
            co_return;
        if (record)
            stored = record->analysisResult;
    }
    if (stored) {
        if (stillCurrent()) {
            m_selection.applyFileAnalysis(*stored, filePath, fileURL, folderResult);
            m_services.usage.updateUsedPaths(*stored);
        }
        end();
        if (m_services.usage.isInitializing()) {
            co_await waitForUsageInitialization();
            if (self)
                m_services.usage.updateUsedPaths(*stored);
        }
        co_return;
    }

    FolderAnalysisResult fresh;
    if (m_services.analyzeFileUsage)
        fresh = co_await m_services.analyzeFileUsage(fileURL);
    if (!self)
        co_return;
    if (stillCurrent()) {
        m_selection.applyFileAnalysis(fresh, filePath, fileURL, std::nullopt);
        m_services.usage.updateUsedPaths(fresh);
    }
    end();
}

QCoro::Task<> Page2SelectionAnalysis::waitForUsageInitialization()
{
    QPointer<Page2SelectionAnalysis> self(this);
    Clock &clock = m_services.clock;
    while (self && m_services.usage.isInitializing())
        (void)co_await clock.sleep(std::chrono::milliseconds(100));
}

void Page2SelectionAnalysis::dropRunningAnalyses()
{
    for (std::optional<CancellationToken> *task : {&m_folderAnalyzeTask, &m_fileAnalyzeTask}) {
        if (*task)
            (*task)->cancel();
        task->reset();
    }
}

void Page2SelectionAnalysis::cancelAll()
{
    if (m_folderAnalyzeTask)
        m_folderAnalyzeTask->cancel();
    if (m_fileAnalyzeTask)
        m_fileAnalyzeTask->cancel();
    if (m_backgroundFolderAnalysisTask)
        m_backgroundFolderAnalysisTask->cancel();
    m_backgroundFolderAnalysisTask.reset();
}

} // namespace rc
