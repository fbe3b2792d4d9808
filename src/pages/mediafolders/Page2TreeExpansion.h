#pragma once

#include "pages/mediafolders/Page2Types.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace rc {

class MediaFoldersService;
class Page2RegisteredFolders;
class Page2Rows;
class Page2Selection;
class Page2StateSync;

// Expanding and collapsing page 2's folder list: a root (only once it is
// fully loaded), a subfolder, or a whole tree below either, through the
// registry, which keeps the expansion; the rows are rebuilt at once. The
// left and right arrows expand, collapse or step between a folder and its
// rows. A QObject of the GUI thread.
class Page2TreeExpansion : public QObject
{
    Q_OBJECT
public:
    Page2TreeExpansion(MediaFoldersService &registry, Page2RegisteredFolders &registered, Page2Rows &rows,
                       Page2Selection &selection, Page2StateSync &stateSync, QObject *parent = nullptr);
    Q_DISABLE_COPY(Page2TreeExpansion)

    // The selected folder as the registry knows it; none while a file is
    // selected.
    std::optional<SelectedFolderTarget> selectedFolderTarget() const;
    bool isSelectedFolderTreeExpanded() const;
    bool isSelectedFolderExpanded() const;

    void toggleRootFolderExpanded(const QUuid &folderId);
    void toggleRootFolderTree(const QUuid &folderId);
    void setTreeExpanded(const QString &url, bool expanded);
    void toggleSubfolderExpanded(const QString &url);
    // The focused row: expanded (or, already expanded, the focus steps to
    // its first row), collapsed (or the focus steps to its folder).
    void expandFocusedRow(bool wholeTree);
    void collapseFocusedRow(bool wholeTree);

private:
    void rebuildAfterExpansion();

    MediaFoldersService &m_registry;
    Page2RegisteredFolders &m_registered;
    Page2Rows &m_rows;
    Page2Selection &m_selection;
    Page2StateSync &m_stateSync;
};

} // namespace rc
