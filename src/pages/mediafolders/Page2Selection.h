#pragma once

#include "model/FCPMediaFile.h"
#include "model/FolderAnalysisResult.h"
#include "model/MediaFile.h"
#include "pages/mediafolders/Page2Types.h"
#include "storage/MediaSourceReference.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace rc {

class FileUsageService;
class Page2LibraryMatches;
class Page2RegisteredFolders;
class Page2Rows;

// What page 2 has selected and what its analysis pane shows for it: the
// selected folder or file (a file keeps its record and the form the preview
// plays), the shown analysis with when it was made and whether one runs,
// the paths found missing, and a file selection a collapse hid, shown again
// when its row comes back. A QObject of the GUI thread.
class Page2Selection : public QObject
{
    Q_OBJECT
public:
    struct Services {
        FileUsageService &usage;
        // The cross-library index's media of this lower-cased name and size
        // (empty: none).
        std::function<QList<MediaSourceReference>(const QString &name, qint64 sizeBytes)> libraryUsages;
    };

    Page2Selection(Services services, Page2RegisteredFolders &registered, Page2Rows &rows,
                   Page2LibraryMatches &matches, QObject *parent = nullptr);
    Q_DISABLE_COPY(Page2Selection)

    // ---- published ----
    const std::optional<QString> &selectedFileURL() const { return m_selectedFileURL; }
    const std::optional<MediaFile> &selectedMediaFile() const { return m_selectedMediaFile; }
    const std::optional<FCPMediaFile> &cachedFCPMediaFile() const { return m_cachedFCPMediaFile; }
    const std::optional<QString> &selectedFolderURL() const { return m_selectedFolderURL; }
    const FolderAnalysisResult &analysisResult() const { return m_analysisResult; }
    // Whether the shown analysis was made for the selected folder. Between a
    // new row's selection and its settling, the pane still shows the folder
    // before it, whose figures say nothing of the new one.
    bool isShownResultForSelectedFolder() const
    {
        return m_selectedFolderURL && m_shownResultFolderURL == m_selectedFolderURL;
    }
    // A change was announced for the shown folder (files arrived, a library
    // took some into use): its shown figures are from before, and no longer
    // count as its own analysis until it is analysed again.
    void markShownResultOutdated();
    const std::optional<QDateTime> &lastAnalyzedAt() const { return m_lastAnalyzedAt; }
    bool isAnalyzing() const { return m_isAnalyzing; }
    bool isAnalyzingFile() const { return m_isAnalyzingFile; }
    const QSet<QString> &missingPaths() const { return m_missingPaths; }

    void setSelectedFileURL(std::optional<QString> value);
    void setSelectedMediaFile(std::optional<MediaFile> value);
    void setCachedFCPMediaFile(std::optional<FCPMediaFile> value);
    // Another folder also drops the invalidation the page's own deletion
    // would have swallowed.
    void setSelectedFolderURL(std::optional<QString> value);
    void setAnalysisResult(FolderAnalysisResult value);
    void setLastAnalyzedAt(std::optional<QDateTime> value);
    // Ending an analysis (true to false) is announced once more, after the
    // change itself: the invalidations held back meanwhile are handled then.
    void setIsAnalyzing(bool value);
    void setIsAnalyzingFile(bool value);
    void setMissingPaths(QSet<QString> value);

    // ---- the analysis pane ----
    // The library-match lists of the shown result.
    void rebuildLibraryMatchMaps();
    void clearAnalysisPane();
    void clearSelectionAndPane();
    // Shows a file's analysis. A file no library uses whose name and size
    // match a library's media shows the libraries it could be linked to
    // instead (folderResult, when known, says whether it is reusable).
    void applyFileAnalysis(const FolderAnalysisResult &result, const QString &filePath, const QString &fileURL,
                           const std::optional<FolderAnalysisResult> &folderResult = std::nullopt);
    bool isSelectedFileConnectable() const;
    // The file the preview plays: none for a file of an offline folder.
    std::optional<FCPMediaFile> previewMediaFile() const;

    // ---- the page's own deletion ----
    // The one invalidation of the selected folder it causes is not answered
    // by a re-analysis.
    void suppressNextInvalidationForSelfDeletion();
    bool isInvalidationSuppressed() const { return m_suppressedInvalidationFolder.has_value(); }
    // Drops the suppression; true when it was for `selectedFolder`, whose
    // invalidation is then swallowed.
    bool consumeInvalidationSuppression(const QString &selectedFolder);

    // ---- the selection and the rows ----
    const std::optional<HiddenFileSelectionSnapshot> &collapsedHiddenFileSelection() const
    {
        return m_collapsedHiddenFileSelection;
    }
    void clearCollapsedHiddenFileSelection() { m_collapsedHiddenFileSelection.reset(); }
    // After a rebuild: a file or folder whose row it took away is hidden,
    // one whose row came back is shown again, and the list's focus follows.
    void followRows();

signals:
    void selectedFileURLChanged();
    void selectedMediaFileChanged();
    void cachedFCPMediaFileChanged();
    void selectedFolderURLChanged();
    void analysisResultChanged();
    void lastAnalyzedAtChanged();
    void isAnalyzingChanged();
    void isAnalyzingFileChanged();
    void missingPathsChanged();
    // The shown analysis no longer counts as the selected folder's own.
    void shownResultOutdated();
    // isAnalyzing went from true to false.
    void analyzingEnded();
    // A rebuild hid the selection, which is cleared right after: the
    // analyses working for it end.
    void selectionHiding();

private:
    void hideInvisibleSelection();
    // Reads the maps of the rows just published.
    void restoreHiddenSelection();

    Services m_services;
    Page2RegisteredFolders &m_registered;
    Page2Rows &m_rows;
    Page2LibraryMatches &m_matches;
    std::optional<QString> m_selectedFileURL;
    std::optional<MediaFile> m_selectedMediaFile;
    std::optional<FCPMediaFile> m_cachedFCPMediaFile;
    std::optional<QString> m_selectedFolderURL;
    FolderAnalysisResult m_analysisResult;
    // The folder selected when the shown analysis was set.
    std::optional<QString> m_shownResultFolderURL;
    std::optional<QDateTime> m_lastAnalyzedAt;
    bool m_isAnalyzing = false;
    bool m_isAnalyzingFile = false;
    QSet<QString> m_missingPaths;
    // The folder that was selected when the page's own deletion ran: only an
    // invalidation of it is swallowed, once, and a new selection drops it.
    std::optional<QString> m_suppressedInvalidationFolder;
    std::optional<HiddenFileSelectionSnapshot> m_collapsedHiddenFileSelection;
    // Whether the selected file's and folder's rows were listed when they
    // were chosen or the rows last rebuilt: a rebuild hides only what it
    // took away.
    bool m_fileRowListed = false;
    bool m_folderRowListed = false;
};

} // namespace rc
