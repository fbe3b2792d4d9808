// The selected file: its preview at once, its library matches or the
// libraries it could be linked to, the checks that find vanished files and
// links, and the full-screen viewer's lists.
#include "pages/mediafolders/Page2ViewModel.h"

#include "appservices/MediaKindThenNameOrder.h"
#include "core/Log.h"
#include "crossindex/CrossAnalysisService.h"
#include "platform/EntryIdentity.h"
#include "platform/SymbolicLink.h"
#include "platform/WhenFinished.h"
#include "repositories/DefaultFileUsageRepository.h"
#include "repositories/FileUsageService.h"
#include "storage/FolderAnalysisStorageManager.h"

#include <QDir>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace rc {

namespace {

QString parentOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString nameOf(const QString &path)
{
    return path.section(u'/', -1);
}

} // namespace

FCPMediaFile Page2ViewModel::provisionalPreview(const MediaFile &file)
{
    FCPMediaFile preview;
    preview.id = QUuid::createUuid();
    preview.url = file.url;
    preview.name = file.name;
    preview.size = file.size;
    preview.sizeBytes = file.sizeBytes;
    preview.mediaType = file.mediaType;
    return preview;
}

FCPMediaFile Page2ViewModel::provisionalPreview(const MatchedFile &file)
{
    FCPMediaFile preview;
    preview.id = QUuid::createUuid();
    preview.url = file.filePath;
    preview.name = file.fileName;
    preview.sizeBytes = file.sizeBytes;
    preview.mediaType = file.mediaType;
    return preview;
}

void Page2ViewModel::selectFile(const MediaFile &file)
{
    m_collapsedHiddenFileSelection.reset();
    m_matches.leaveSection();
    setSelectedFileURL(file.url);
    setSelectedMediaFile(file);
    const FCPMediaFile provisional = provisionalPreview(file);
    setCachedFCPMediaFile(provisional);
    if (m_services.prioritizeFolder)
        m_services.prioritizeFolder(file.url);
    analyzeFile(file.url);
    checkFileExistence(file.url, provisional);
}

void Page2ViewModel::checkFileExistence(const QString &url, FCPMediaFile provisional)
{
    struct Answer {
        bool exists = false;
        std::optional<QString> linkTarget;
    };
    QFuture<Answer> answer = QtConcurrent::run([url] {
        Answer a;
        a.exists = platform::existsFollowingLinks(url);
        if (a.exists)
            a.linkTarget = platform::symbolicLinkDestination(url);
        return a;
    });
    platform::whenFinished(answer, this, [this, url, provisional](const Answer &a) {
        if (!a.exists) {
            markMissingIfStillSelected(url, SelectionKind::file);
        } else {
            if (m_missingPaths.contains(url)) {
                QSet<QString> missing = m_missingPaths;
                missing.remove(url);
                setMissingPaths(std::move(missing));
            }
            if (m_selectedFileURL == url && a.linkTarget) {
                FCPMediaFile link = provisional;
                link.isSymlink = true;
                link.symlinkTarget = a.linkTarget;
                setCachedFCPMediaFile(link);
            }
        }
        emit existenceCheckFinished(url);
    });
}

void Page2ViewModel::analyzeFile(const QString &fileURL)
{
    if (m_folderAnalyzeTask)
        m_folderAnalyzeTask->cancel();
    if (m_fileAnalyzeTask)
        m_fileAnalyzeTask->cancel();
    // The folder lookup cancelled above no longer ends the analysing state.
    if (m_pendingFolderLookup) {
        m_pendingFolderLookup.reset();
        setIsAnalyzing(false);
    }
    setSelectedFolderURL(std::nullopt);

    const QString folderURL = parentOf(fileURL);
    auto publish = [&](const FolderAnalysisResult &fileResult, const std::optional<FolderAnalysisResult> &folder) {
        applyFileAnalysis(fileResult, fileURL, fileURL, folder);
        usage().updateUsedPaths(fileResult);
        if (usage().isInitializing()) {
            CancellationToken token;
            m_fileAnalyzeTask = token;
            updateUsedPathsAfterUsageInitialization(fileResult);
        }
    };
    if (const std::optional<StoredFolderAnalysis> folder = m_services.analyses.getFromMemory(folderURL, true)) {
        publish(filterLibraryMatches(fileURL, folder->analysisResult.libraryMatches), folder->analysisResult);
        return;
    }
    if (const std::optional<StoredFolderAnalysis> record = m_services.analyses.getFromMemory(fileURL, true)) {
        publish(record->analysisResult, std::nullopt);
        return;
    }
    setIsAnalyzingFile(true);
    CancellationToken token;
    m_fileAnalyzeTask = token;
    runFileAnalysis(folderURL, fileURL, fileURL, token);
}

QCoro::Task<> Page2ViewModel::runFileAnalysis(QString folderURL, QString filePath, QString fileURL,
                                              CancellationToken token)
{
    QPointer<Page2ViewModel> self(this);
    auto end = [&] {
        setIsAnalyzingFile(false);
        emit fileAnalysisFinished(fileURL);
    };
    if (token.isCancelled()) {
        end();
        co_return;
    }
    // A stored record that answers after the user moved on belongs to the
    // previous file: it only ends the analysing state.
    auto stillCurrent = [&] { return !token.isCancelled() && m_selectedFileURL == fileURL; };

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
            applyFileAnalysis(*stored, filePath, fileURL, folderResult);
            usage().updateUsedPaths(*stored);
        }
        end();
        if (usage().isInitializing()) {
            co_await waitForUsageInitialization();
            if (self)
                usage().updateUsedPaths(*stored);
        }
        co_return;
    }

    FolderAnalysisResult fresh;
    if (m_services.analyzeFileUsage)
        fresh = co_await m_services.analyzeFileUsage(fileURL);
    if (!self)
        co_return;
    if (stillCurrent()) {
        applyFileAnalysis(fresh, filePath, fileURL, std::nullopt);
        usage().updateUsedPaths(fresh);
    }
    end();
}

void Page2ViewModel::applyFileAnalysis(const FolderAnalysisResult &result, const QString &filePath,
                                       const QString &fileURL, const std::optional<FolderAnalysisResult> &folderResult)
{
    FolderAnalysisResult chosen = result;
    auto connectable = [&]() -> std::optional<FolderAnalysisResult> {
        if (!result.libraryMatches.isEmpty())
            return std::nullopt;
        const bool reusable = folderResult ? folderResult->reusableFilePaths.contains(filePath)
                                           : usage().reusableFilePaths().contains(filePath);
        if (!reusable || !m_selectedMediaFile || m_selectedMediaFile->url != fileURL
            || m_selectedMediaFile->sizeBytes <= 0 || !m_services.libraryUsages)
            return std::nullopt;
        const QList<MediaSourceReference> usages =
            m_services.libraryUsages(nameOf(fileURL), m_selectedMediaFile->sizeBytes);
        if (usages.isEmpty())
            return std::nullopt;
        return CrossAnalysisService::libraryMatches(filePath, usages);
    };
    if (std::optional<FolderAnalysisResult> replacement = connectable())
        chosen = std::move(*replacement);
    setAnalysisResult(std::move(chosen));
    rebuildLibraryMatchMaps();
}

void Page2ViewModel::selectMatchedFile(const MatchedFile &file)
{
    m_collapsedHiddenFileSelection.reset();
    setSelectedFileURL(file.filePath);
    const FCPMediaFile provisional = provisionalPreview(file);
    setCachedFCPMediaFile(provisional);
    checkFileExistence(file.filePath, provisional);
}

void Page2ViewModel::focusMatchedFile(const MatchedFile &file)
{
    if (!m_selectedFolderURL)
        return;
    const auto library = m_matches.fileIdToLibraryId().constFind(file.id);
    if (library != m_matches.fileIdToLibraryId().cend())
        m_matches.setExpandedLibraryId(*library);
    m_matches.analysisNavigator().select(file.id);
    m_matches.setActiveSection(Page2Section::libraryMatches);
}

void Page2ViewModel::selectPreviewItem(const FCPMediaFile &item)
{
    if (m_matches.activeSection() == Page2Section::folderList) {
        const std::optional<MediaFile> file = m_registered.mediaFile(item.url);
        if (!file)
            return;
        m_rows.folderListNavigator().select(file->url);
        selectFile(*file);
        return;
    }
    for (const LibraryMatch &match : std::as_const(m_analysisResult.libraryMatches))
        for (const MatchedFile &matched : match.matchedFiles)
            if (matched.filePath == item.url) {
                focusMatchedFile(matched);
                selectMatchedFile(matched);
                return;
            }
}

QList<FCPMediaFile> Page2ViewModel::previewSiblingFiles() const
{
    if (!m_selectedFileURL)
        return {};
    QList<MediaFile> files = m_registered.filesInFolder(parentOf(*m_selectedFileURL)).value_or(QList<MediaFile>{});
    std::stable_sort(files.begin(), files.end(), mediaKindThenNameOrder);
    QList<FCPMediaFile> previews;
    previews.reserve(files.size());
    for (const MediaFile &file : std::as_const(files))
        previews.append(provisionalPreview(file));
    return previews;
}

QList<FCPMediaFile> Page2ViewModel::libraryMatchPreviewFiles() const
{
    if (!m_selectedFileURL)
        return {};
    for (const LibraryMatch &match : m_analysisResult.libraryMatches) {
        const bool holds = std::any_of(match.matchedFiles.cbegin(), match.matchedFiles.cend(),
                                       [&](const MatchedFile &f) { return f.filePath == *m_selectedFileURL; });
        if (!holds)
            continue;
        QList<FCPMediaFile> previews;
        for (const MatchedFile &file : match.matchedFiles)
            previews.append(provisionalPreview(file));
        return previews;
    }
    return {};
}

void Page2ViewModel::checkSelectionExists(std::optional<QString> fileURL, std::optional<QString> folderURL)
{
    if (fileURL)
        checkExistence(*fileURL, SelectionKind::file);
    if (folderURL)
        checkExistence(*folderURL, SelectionKind::folder);
}

} // namespace rc
