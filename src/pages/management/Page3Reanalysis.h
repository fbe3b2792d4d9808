#pragma once

#include "model/TransferMode.h"
#include "model/TransferResultData.h"
#include "storage/StoredLibraryData.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace rc {

class AutoRelinkSnapshotStorageManager;
class FCPLibraryStorageManager;
class LibraryEventBus;
class Page3Library;
class Page3LoadPipeline;
class Page3SnapshotStorageManager;

// A library a run changed is analysed again (page 1's analysis, through the
// services), and the page shows its new record when it is the one shown;
// the libraries being analysed are published for the result sheet and the
// media panel. GUI thread.
class Page3Reanalysis : public QObject
{
    Q_OBJECT
public:
    struct Services {
        FCPLibraryStorageManager &libraryStore;
        LibraryEventBus &eventBus;
        Page3SnapshotStorageManager &page3Snapshots;
        AutoRelinkSnapshotStorageManager &relinkSnapshots;
        // Analyses a library again and saves its record; nothing when no
        // record came of it. Empty: re-analysis does nothing.
        std::function<QCoro::Task<std::optional<StoredLibraryData>>(QString libraryURL)> analyzeLibrary;
    };

    Page3Reanalysis(Services services, const Page3Library &library, Page3LoadPipeline &loadPipeline,
                    QObject *parent = nullptr);

    const QSet<QString> &reanalyzingLibraryURLs() const { return m_reanalyzingLibraryURLs; }
    void setReanalyzingLibraryURLs(QSet<QString> urls);
    bool isReanalysisRunning(const TransferResultData::Reanalysis &reanalysis) const;

    // After a library-to-folder transfer: the shown library's new lists come
    // from the new record alone (no snapshot). True when a record came of
    // the analysis.
    QCoro::Task<bool> reanalyzeLibraries(QString libraryURL);
    // After an embed (both lists empty, no mode): the new record is saved
    // and announced as page 3's own, the library's snapshots dropped. True
    // when a record came of the analysis and was saved.
    QCoro::Task<bool> reanalyzeTransferredLibrary(QString libraryURL, QStringList movedFromLibraries,
                                              QStringList furtherLibraries, std::optional<TransferMode> mode);

signals:
    void reanalyzingLibraryURLsChanged();
    // A marker for tests and views.
    void reanalysisFinished(const QString &libraryURL);

private:
    // Adds the library to the ones being analysed again, or takes it out.
    void setReanalyzing(const QString &libraryURL, bool running);

    Services m_services;
    const Page3Library &m_library;
    Page3LoadPipeline &m_loadPipeline;
    QSet<QString> m_reanalyzingLibraryURLs;
};

} // namespace rc
