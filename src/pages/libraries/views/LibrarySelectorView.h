#pragma once

#include "pages/libraries/Page1FolderLibraries.h"
#include "pages/libraries/views/LibraryListModel.h"
#include "pages/libraries/views/LibraryRowDelegate.h"
#include "ui/FileManagerRequests.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QAbstractButton;
class QLabel;
class QListView;
class QStackedWidget;

namespace rc {

class FileIcons;

class AppPreferences;
class DonutProgressView;
class MonitoredFoldersManager;
class Page1ViewModel;

// What the scanning label shows before "Searching", and its tooltip, for the
// scan's status: a volume's step gives the volume's name; the fixed steps
// give no prefix and their catalog text as the tooltip.
struct ScanningStatusTexts {
    QString prefix;
    QString tooltip;
    bool operator==(const ScanningStatusTexts &) const = default;
};
ScanningStatusTexts scanningStatusTexts(const QString &statusText);

// The left column's upper part: the header with the sort menu, the drive
// search and the adding of libraries, over one list of all monitored
// folders' libraries (or the empty state). It keeps one Page1FolderLibraries per
// folder, copies what each reports into the page model's tables and keeps
// the library navigator and the list's scrolling together.
class LibrarySelectorView : public QWidget
{
    Q_OBJECT
public:
    struct Inputs {
        std::function<void()> onAddFolder;
        std::function<void()> onQuickScan;
        std::function<void()> onCancelQuickScan;
        // Takes a folder and the libraries the page model lists for it.
        std::function<void(const MonitoredFolder &folder, const QList<QString> &libraries)> removeFolder;
    };

    LibrarySelectorView(Page1ViewModel &model, MonitoredFoldersManager &folders, AppPreferences &preferences,
                        FileIcons &icons, Page1FolderLibraries::Services sectionServices, FileManagerRequests files,
                        Inputs inputs, QWidget *parent = nullptr);
    ~LibrarySelectorView() override;

    void setQuickScan(bool isScanning, double progress, const QString &statusText);

    LibraryListModel &listModel() { return m_listModel; }
    QListView *listView() const { return m_list; }
    LibraryRowDelegate *rowDelegate() const { return m_delegate; }
    bool showsEmptyState() const;
    QAbstractButton *quickScanButton() const { return m_quickScanButton; }
    QAbstractButton *addButton() const { return m_addButton; }
    QAbstractButton *stopButton() const { return m_stopButton; }
    QLabel *scanningLabel() const { return m_scanningPrefix; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void syncSections();
    void rebuildRows();
    // One rebuild at the next turn of the event loop for any number of
    // changes until then: every section answers each change of the model.
    void scheduleRowRebuild();
    void reportSection(const QUuid &folderId, const QList<QString> &urls,
                       const QHash<QString, LibraryAnalysisState> &states,
                       const QHash<QString, StoredLibraryData> &records);
    void refreshSupplementalDatesIfSorted();

    Page1ViewModel &m_model;
    MonitoredFoldersManager &m_folders;
    AppPreferences &m_preferences;
    Page1FolderLibraries::Services m_sectionServices;
    Inputs m_inputs;
    LibraryListModel m_listModel;
    QHash<QUuid, Page1FolderLibraries *> m_sections;
    QListView *m_list = nullptr;
    LibraryRowDelegate *m_delegate = nullptr;
    QStackedWidget *m_body = nullptr;
    QWidget *m_idleControls = nullptr;
    QWidget *m_scanControls = nullptr;
    QAbstractButton *m_quickScanButton = nullptr;
    QAbstractButton *m_addButton = nullptr;
    QAbstractButton *m_stopButton = nullptr;
    DonutProgressView *m_scanRing = nullptr;
    QLabel *m_scanningPrefix = nullptr;
    QWidget *m_scanGroup = nullptr;
    bool m_appeared = false;
    bool m_rowRebuildQueued = false;
    // The sections' reports only mark the ready list stale: it is made again
    // once at the end of syncSections, or at the next turn of the event loop
    // for the reports made outside it.
    bool m_syncingSections = false;
    bool m_readyFilesStale = false;
    qsizetype m_folderCount = 0;
};

} // namespace rc
