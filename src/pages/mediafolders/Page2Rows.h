#pragma once

#include "appservices/KeyboardListNavigator.h"
#include "core/Clock.h"
#include "library/FCPQuickScanService.h"
#include "model/LibrarySortOrder.h"
#include "pages/mediafolders/Page2Types.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace rc {

class AppPreferences;
class MediaFoldersService;
class Page2FolderOrder;
class Page2RegisteredFolders;
class Page2UsageMarks;

// Page 2's folder list: the registered folders' trees as one flat list of
// rows (the roots in order, the contents of every expanded folder below
// it), the maps the keyboard and the selection read, and the list's
// keyboard navigator. Every rebuild is published, also one that gives the
// same rows again; a root whose inputs are all unchanged keeps its rows
// instead of being sorted and marked again. A QObject of the GUI thread.
class Page2Rows : public QObject
{
    Q_OBJECT
public:
    struct Services {
        MediaFoldersService &registry;
        AppPreferences &preferences;
        Clock &clock;
        // Empty: the platform's mounted volumes.
        std::function<QList<FCPQuickScanService::VolumeInfo>()> mountedVolumes;
    };

    Page2Rows(Services services, Page2RegisteredFolders &registered, Page2FolderOrder &order,
              Page2UsageMarks &usageMarks, QObject *parent = nullptr);
    Q_DISABLE_COPY(Page2Rows)

    // ---- published ----
    const QList<FolderListItem> &flatDisplayItems() const { return m_flatDisplayItems; }

    KeyboardListNavigator<QString> &folderListNavigator() { return m_folderListNavigator; }
    // The file, parent and first-child maps follow from the published rows;
    // each is made on its first use after a rebuild, not by every rebuild.
    const QHash<QString, MediaFile> &navigatorFileMap() const
    {
        buildFileMapIfStale();
        return m_navigatorFileMap;
    }
    const QHash<QString, QString> &parentURLMap() const
    {
        buildParentMapIfStale();
        return m_parentURLMap;
    }
    const QHash<QString, QString> &firstChildURLMap() const
    {
        buildFirstChildMapIfStale();
        return m_firstChildURLMap;
    }
    const QHash<QString, bool> &isFolderExpandedMap() const { return m_isFolderExpandedMap; }

    void rebuildFlatDisplayItems();
    // The usage service's state, and the rows again when it moved.
    void applyUsageState();
    // The sort preference changed: everything sorted is sorted again.
    void applySortPreference();

signals:
    void flatDisplayItemsChanged();
    // A rebuild has published its rows and handed their ids to the
    // navigator; the selection follows them.
    void rowsRebuilt();

private:
    using ExpansionReads = QList<std::pair<QString, bool>>;
    void appendSubfolderRows(const QList<MediaSubfolder> &subfolders, int depth, const QUuid &rootId,
                             const std::optional<QString> &driveName, const QSet<QString> &expandedSubfolderPaths,
                             QList<FolderListItem> &rows, QList<QString> &ids, ExpansionReads &expansionReads);
    void appendFileRows(const QList<MediaFile> &files, int depth, const QString &containingURL,
                        const QUuid &rootId, const std::optional<QString> &driveName, QList<FolderListItem> &rows,
                        QList<QString> &ids);
    void buildFileMapIfStale() const;
    void buildParentMapIfStale() const;
    void buildFirstChildMapIfStale() const;

    Services m_services;
    Page2RegisteredFolders &m_registered;
    Page2FolderOrder &m_order;
    Page2UsageMarks &m_usageMarks;
    KeyboardListNavigator<QString> m_folderListNavigator;
    QList<FolderListItem> m_flatDisplayItems;
    mutable QHash<QString, MediaFile> m_navigatorFileMap;
    mutable QHash<QString, QString> m_parentURLMap;
    mutable QHash<QString, QString> m_firstChildURLMap;
    mutable bool m_fileMapStale = false;
    mutable bool m_parentMapStale = false;
    mutable bool m_firstChildMapStale = false;
    QHash<QString, bool> m_isFolderExpandedMap;
    // One root folder's rows as the last rebuild made them, with everything
    // they were made from: a rebuild copies the rows of a root whose inputs
    // are all unchanged instead of sorting and marking its tree again, and
    // keeps the whole list when every root's are.
    struct RowSegment {
        MediaFolder folder; // shares the tree the rows were made from
        bool expanded = false;
        std::optional<QString> driveName;
        std::optional<QString> volumeRootIcon;
        qint64 usageVersion = -1; // -1: the usage was not known
        LibrarySortField sortField = LibrarySortField::name;
        bool ascending = true;
        ExpansionReads expansionReads; // every subfolder's expansion the rows depend on
        qsizetype begin = 0;           // the root's row in m_flatDisplayItems
        qsizetype end = 0;
    };
    QList<RowSegment> m_rowSegments; // in row order
    QList<QString> m_rowIds;         // m_flatDisplayItems' ids, shared with the navigator
};

} // namespace rc
