#include "pages/mediafolders/Page2Selection.h"

#include "core/PathComponents.h"
#include "core/PublishedField.h"
#include "crossindex/CrossAnalysisService.h"
#include "pages/mediafolders/Page2LibraryMatches.h"
#include "pages/mediafolders/Page2RegisteredFolders.h"
#include "pages/mediafolders/Page2Rows.h"
#include "repositories/FileUsageService.h"

#include <utility>

namespace rc {

const FolderAnalysisResult &emptyFolderAnalysisResult()
{
    static const FolderAnalysisResult empty;
    return empty;
}

Page2Selection::Page2Selection(Services services, Page2RegisteredFolders &registered, Page2Rows &rows,
                               Page2LibraryMatches &matches, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_registered(registered)
    , m_rows(rows)
    , m_matches(matches)
{
}

void Page2Selection::setSelectedFileURL(std::optional<QString> value)
{
    m_fileRowListed = value && m_rows.folderListNavigator().contains(*value);
    publish(this, m_selectedFileURL, std::move(value), &Page2Selection::selectedFileURLChanged);
}

void Page2Selection::setSelectedMediaFile(std::optional<MediaFile> value)
{
    publish(this, m_selectedMediaFile, std::move(value), &Page2Selection::selectedMediaFileChanged);
}

void Page2Selection::setCachedFCPMediaFile(std::optional<FCPMediaFile> value)
{
    publish(this, m_cachedFCPMediaFile, std::move(value), &Page2Selection::cachedFCPMediaFileChanged);
}

void Page2Selection::setSelectedFolderURL(std::optional<QString> value)
{
    if (value != m_selectedFolderURL)
        m_suppressedInvalidationFolder.reset();
    m_folderRowListed = value && m_rows.folderListNavigator().contains(*value);
    publish(this, m_selectedFolderURL, std::move(value), &Page2Selection::selectedFolderURLChanged);
}

void Page2Selection::setAnalysisResult(FolderAnalysisResult value)
{
    m_shownResultFolderURL = m_selectedFolderURL;
    publish(this, m_analysisResult, std::move(value), &Page2Selection::analysisResultChanged);
}

void Page2Selection::markShownResultOutdated()
{
    if (!std::exchange(m_shownResultFolderURL, std::nullopt))
        return;
    emit shownResultOutdated();
}

void Page2Selection::setLastAnalyzedAt(std::optional<QDateTime> value)
{
    publish(this, m_lastAnalyzedAt, std::move(value), &Page2Selection::lastAnalyzedAtChanged);
}

void Page2Selection::setIsAnalyzing(bool value)
{
    const bool old = m_isAnalyzing;
    publish(this, m_isAnalyzing, value, &Page2Selection::isAnalyzingChanged);
    if (old && !m_isAnalyzing)
        emit analyzingEnded();
}

void Page2Selection::setIsAnalyzingFile(bool value)
{
    publish(this, m_isAnalyzingFile, value, &Page2Selection::isAnalyzingFileChanged);
}

void Page2Selection::setMissingPaths(QSet<QString> value)
{
    publish(this, m_missingPaths, std::move(value), &Page2Selection::missingPathsChanged);
}

void Page2Selection::rebuildLibraryMatchMaps()
{
    m_matches.rebuild(m_analysisResult);
}

bool Page2Selection::isSelectedFileConnectable() const
{
    if (!m_selectedFileURL || m_selectedFolderURL || m_analysisResult.libraryMatches.isEmpty())
        return false;
    return m_services.usage.reusableFilePaths().contains(*m_selectedFileURL);
}

void Page2Selection::suppressNextInvalidationForSelfDeletion()
{
    m_suppressedInvalidationFolder = m_selectedFolderURL;
}

bool Page2Selection::consumeInvalidationSuppression(const QString &selectedFolder)
{
    if (!m_suppressedInvalidationFolder)
        return false;
    const bool ownDeletion = *m_suppressedInvalidationFolder == selectedFolder;
    m_suppressedInvalidationFolder.reset();
    return ownDeletion;
}

void Page2Selection::followRows()
{
    // The navigator holds every row's id.
    const auto visible = [this](const QString &url) { return m_rows.folderListNavigator().contains(url); };
    // Only a row the rows took away hides the selection. A file chosen
    // where the list shows no row for it (a matched file of a collapsed
    // folder) stays chosen through every sync and restore that rebuilds
    // the same rows: hiding it there dropped the user's choice, and the
    // folder's with it, at the next tick of a background sync.
    const bool fileLost = m_selectedFileURL && m_fileRowListed && !visible(*m_selectedFileURL);
    const bool folderLost = m_selectedFolderURL && m_folderRowListed && !visible(*m_selectedFolderURL);
    if (!fileLost && !folderLost) {
        restoreHiddenSelection();
        // A focus already on the selection stays as it is: putting it there
        // again would end the arrow keys' navigation and the settle it
        // waits for, and a row reached by the keys would never be analysed.
        // Nor does a focus that leads the selection go back to it: a key
        // step moves the focus at once and the selection a turn later, and
        // a rebuild between the two put the focus back on the row it left.
        KeyboardListNavigator<QString> &navigator = m_rows.folderListNavigator();
        const bool focusLeads = navigator.isNavigating() || navigator.isSettlePending();
        const auto focus = [&](const std::optional<QString> &url) {
            if (!focusLeads && navigator.focusedId() != url)
                navigator.select(url);
        };
        if (m_selectedFileURL && visible(*m_selectedFileURL))
            focus(m_selectedFileURL);
        else if (m_selectedFolderURL && visible(*m_selectedFolderURL))
            focus(m_selectedFolderURL);
    } else {
        hideInvisibleSelection();
    }
    m_fileRowListed = m_selectedFileURL && visible(*m_selectedFileURL);
    m_folderRowListed = m_selectedFolderURL && visible(*m_selectedFolderURL);
}

void Page2Selection::hideInvisibleSelection()
{
    if (m_selectedFileURL)
        m_collapsedHiddenFileSelection = HiddenFileSelectionSnapshot{
            *m_selectedFileURL, m_selectedMediaFile, m_cachedFCPMediaFile, m_selectedFolderURL, m_analysisResult};
    else
        m_collapsedHiddenFileSelection.reset();
    emit selectionHiding();
    setSelectedFolderURL(std::nullopt);
    setSelectedFileURL(std::nullopt);
    setSelectedMediaFile(std::nullopt);
    setCachedFCPMediaFile(std::nullopt);
    setAnalysisResult(emptyFolderAnalysisResult());
    rebuildLibraryMatchMaps();
    setLastAnalyzedAt(std::nullopt);
}

void Page2Selection::restoreHiddenSelection()
{
    const auto visible = [this](const QString &url) { return m_rows.folderListNavigator().contains(url); };
    if (m_selectedFileURL || m_selectedFolderURL || !m_collapsedHiddenFileSelection
        || !visible(m_collapsedHiddenFileSelection->fileURL))
        return;
    const HiddenFileSelectionSnapshot snapshot = *m_collapsedHiddenFileSelection;
    setSelectedFileURL(snapshot.fileURL);
    if (snapshot.selectedMediaFile)
        setSelectedMediaFile(snapshot.selectedMediaFile);
    else if (m_rows.navigatorFileMap().contains(snapshot.fileURL))
        setSelectedMediaFile(m_rows.navigatorFileMap().value(snapshot.fileURL));
    else
        setSelectedMediaFile(std::nullopt);
    setCachedFCPMediaFile(snapshot.cachedFCPMediaFile);
    if (snapshot.selectedFolderURL && visible(*snapshot.selectedFolderURL))
        setSelectedFolderURL(snapshot.selectedFolderURL);
    else
        setSelectedFolderURL(std::nullopt);
    applyFileAnalysis(snapshot.analysisResult, snapshot.fileURL, snapshot.fileURL);
    // Figures of when the row hid: whatever was announced meanwhile passed
    // a hidden selection by, so they are no folder's analysis as it stands.
    markShownResultOutdated();
    m_collapsedHiddenFileSelection.reset();
}

void Page2Selection::clearAnalysisPane()
{
    setAnalysisResult(emptyFolderAnalysisResult());
    rebuildLibraryMatchMaps();
}

void Page2Selection::clearSelectionAndPane()
{
    clearAnalysisPane();
    setLastAnalyzedAt(std::nullopt);
    setSelectedFolderURL(std::nullopt);
    setSelectedFileURL(std::nullopt);
    setSelectedMediaFile(std::nullopt);
    setCachedFCPMediaFile(std::nullopt);
}

void Page2Selection::applyFileAnalysis(const FolderAnalysisResult &result, const QString &filePath,
                                       const QString &fileURL, const std::optional<FolderAnalysisResult> &folderResult)
{
    FolderAnalysisResult chosen = result;
    auto connectable = [&]() -> std::optional<FolderAnalysisResult> {
        if (!result.libraryMatches.isEmpty())
            return std::nullopt;
        const bool reusable = folderResult ? folderResult->reusableFilePaths.contains(filePath)
                                           : m_services.usage.reusableFilePaths().contains(filePath);
        if (!reusable || !m_selectedMediaFile || m_selectedMediaFile->url != fileURL
            || m_selectedMediaFile->sizeBytes <= 0 || !m_services.libraryUsages)
            return std::nullopt;
        const QList<MediaSourceReference> usages =
            m_services.libraryUsages(lastPathComponent(fileURL), m_selectedMediaFile->sizeBytes);
        if (usages.isEmpty())
            return std::nullopt;
        return CrossAnalysisService::libraryMatches(filePath, usages);
    };
    if (std::optional<FolderAnalysisResult> replacement = connectable())
        chosen = std::move(*replacement);
    setAnalysisResult(std::move(chosen));
    rebuildLibraryMatchMaps();
}

std::optional<FCPMediaFile> Page2Selection::previewMediaFile() const
{
    if (m_selectedFileURL && m_registered.isInsideOfflineFolder(*m_selectedFileURL))
        return std::nullopt;
    return m_cachedFCPMediaFile;
}

} // namespace rc
