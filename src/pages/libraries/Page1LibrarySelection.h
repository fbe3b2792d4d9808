#pragma once

#include "appservices/UsageEventLog.h"
#include "core/CancellationToken.h"
#include "model/FCPLibraryInfo.h"
#include "model/FolderAnalysisResult.h"
#include "model/MediaFolder.h"
#include "pages/libraries/Page1Types.h"
#include "storage/StoredLibraryData.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace rc {

class AnalysisTaskManager;
class AppPreferences;
class CrossAnalysisService;
class FCPLibraryStorageManager;
class FirstPaintGate;
class Page1AddFolders;
class Page1Enrichment;
class Page1FileSelection;
class Page1LibraryCaches;
class Page1LinkChecks;
class Page1LinkMarks;
class Page1ManageMedia;
class Page1ShownLibrary;

// Choosing the library page 1 shows: the switch of every library-bound
// field to it, the paint from its stored record at once (then the
// re-resolution of its links, and a reanalysis of a record older than the
// current format), the page-1 pipeline of its analysis and the usage of
// the media folders, the explicit reanalysis, and the opening of the
// manage-media window on a library another page names. A late result is
// dropped once another library was chosen. GUI thread.
class Page1LibrarySelection : public QObject
{
    Q_OBJECT
public:
    struct Services {
        AppPreferences &preferences;
        FCPLibraryStorageManager &libraryStore;
        CrossAnalysisService &crossAnalysis;
        // The media-folder registry's folders, in its order.
        std::function<QList<MediaFolder>()> mediaFolders;
        // A folder's stored analysis from memory only (no disk read).
        std::function<std::optional<FolderAnalysisResult>(const QString &folderURL)> storedFolderAnalysis;
        // Merges a folder analysis's used files into the global usage.
        std::function<void(const FolderAnalysisResult &)> updateUsedPaths;
        // The analysis of a library; null: no analysis yields a record.
        Page1LibraryPipeline *pipeline = nullptr;
        // The page's analysis progress; null: the pipeline is not run.
        AnalysisTaskManager *tasks = nullptr;
        // Page 1's first-paint gate; null: a cache paint opens no window.
        FirstPaintGate *firstPaintGate = nullptr;
        // Stops the metadata preloads of the previous library; may be empty.
        std::function<void()> cancelMetadataPreloads;
        // Usage events with their parameters; may be empty.
        UsageEventLog logEvent;
    };

    struct Parts {
        Page1ShownLibrary &shownLibrary;
        Page1LinkMarks &linkMarks;
        Page1FileSelection &fileSelection;
        Page1ManageMedia &manageMedia;
        Page1LibraryCaches &libraryCaches;
        Page1Enrichment &enrichment;
        Page1LinkChecks &linkChecks;
        const Page1AddFolders &addFolders;
    };

    Page1LibrarySelection(Services services, Parts parts, QObject *parent = nullptr);
    Q_DISABLE_COPY(Page1LibrarySelection)

    // Switches every library-bound field to the library (none: clears the
    // selection) and paints its stored record; `force` false on the library
    // already handled changes nothing. Leaves the shown lists until a record
    // paints. The caller sets selectedLibrary and selectedFileURL.
    void selectLibrary(std::optional<FCPLibraryInfo> library, bool force);
    // Paints the selected library from a stored record; an old record is
    // then analysed again.
    void loadLibraryCacheFirst(const StoredLibraryData &stored);
    // Drops the library's derived knowledge and analyses it again.
    void reanalyzeSelectedLibrary();
    // The page-1 pipeline of one library: its analysis, then the usage of
    // the registered media folders.
    void startLibraryAnalysisPipeline(const FCPLibraryInfo &library, bool force);
    QCoro::Task<> runLibraryAnalysisStep(QString libraryURL, bool forceFull);
    QCoro::Task<> runFolderUsageStep(QString libraryURL, QList<QString> folderURLs);
    // Page 3's request: the library chosen and painted, and the window on
    // its externalize tab.
    QCoro::Task<> openManageMediaForLibrary(QString url);
    // Ends the selected library's pipeline task (a record paints instead).
    void cancelPipeline();

signals:
    // A reanalysis of the selected library has ended (also cancelled).
    void reanalysisFinished(const QString &libraryPath);

private:
    void clearLibrarySelection();
    QCoro::Task<> runReanalysis(FCPLibraryInfo library);
    static QString libraryPipelineName(const QString &libraryURL);

    Services m_services;
    Parts m_parts;
    std::optional<CancellationToken> m_libraryPipelineTask;
};

} // namespace rc
