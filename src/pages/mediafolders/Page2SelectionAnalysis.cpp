// The selected folder and its stored analysis: memory first, then one
// background lookup per selection whose answer only lands while the
// selection is still the one it was started for.
#include "pages/mediafolders/Page2ViewModel.h"

#include "core/PathContainment.h"
#include "core/VolumePaths.h"
#include "platform/EntryIdentity.h"
#include "platform/WhenFinished.h"
#include "repositories/DefaultFileUsageRepository.h"
#include "repositories/DefaultMediaFolderRepository.h"
#include "repositories/FileUsageService.h"
#include "repositories/MediaFoldersService.h"
#include "storage/FolderAnalysisStorageManager.h"
#include "storage/P2RestartProfiler.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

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

void Page2ViewModel::selectFolder(const QString &folderURL)
{
    m_selection.clearCollapsedHiddenFileSelection();
    m_matches.leaveSection();
    analyzeFolder(folderURL);
    m_existence.checkExistence(folderURL, Page2ExistenceChecks::SelectionKind::folder);
}

void Page2ViewModel::analyzeFolder(const QString &folderURL)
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
    bool stableKeyCached = false;
    PathCacheQueue::shared().sync([&] { stableKeyCached = knownVolumeKey(folderURL).has_value(); });
    m_services.profiler.begin(span, {{QStringLiteral("path"), folderURL},
                                     {QStringLiteral("structureRestored"), flag(registry().isFolderStructureRestored())},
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
    if (usage().isInitializing()) {
        CancellationToken token;
        m_folderAnalyzeTask = token;
        updateUsedPathsAfterUsageInitialization(record->analysisResult);
    }
}

QCoro::Task<> Page2ViewModel::runStoredFolderLookup(QString folderURL, QString spanName, CancellationToken token)
{
    QPointer<Page2ViewModel> self(this);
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
        if (usage().isInitializing()) {
            co_await waitForUsageInitialization();
            if (self)
                usage().updateUsedPaths(stored);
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
Page2ViewModel::loadStoredFolderAnalysis(QString folderURL)
{
    std::optional<StoredFolderAnalysis> record = co_await m_services.analyses.getStoredAsync(folderURL);
    if (!record)
        co_return std::nullopt;
    co_return std::make_pair(std::move(record->analysisResult), record->storedAt);
}

void Page2ViewModel::applyStoredFolderAnalysis(const FolderAnalysisResult &result, const QString &folderURL,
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
    usage().updateUsedPaths(corrected);
    m_duplicates.attachFolderDuplicates(folderURL);
}

void Page2ViewModel::applyAnalysisUpdate(const QString &folderURL, const FolderAnalysisResult &result)
{
    if (m_selection.selectedFolderURL() && *m_selection.selectedFolderURL() != folderURL) {
        usage().updateUsedPaths(result);
        return;
    }
    if (!m_selection.selectedFolderURL())
        m_selection.setSelectedFolderURL(folderURL);
    applyStoredFolderAnalysis(result, folderURL, std::nullopt);
}

QCoro::Task<> Page2ViewModel::updateUsedPathsAfterUsageInitialization(FolderAnalysisResult result)
{
    QPointer<Page2ViewModel> self(this);
    co_await waitForUsageInitialization();
    if (self)
        usage().updateUsedPaths(result);
}

} // namespace rc
