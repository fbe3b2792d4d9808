#include "pages/mediafolders/Page2Keyboard.h"

#include "core/PublishedField.h"
#include "pages/mediafolders/Page2Files.h"
#include "pages/mediafolders/Page2LibraryMatches.h"
#include "pages/mediafolders/Page2RegisteredFolders.h"
#include "pages/mediafolders/Page2Rows.h"
#include "pages/mediafolders/Page2Selection.h"
#include "pages/mediafolders/Page2SelectionAnalysis.h"
#include "pages/mediafolders/Page2TreeExpansion.h"

namespace rc {

Page2Keyboard::Page2Keyboard(Page2RegisteredFolders &registered, Page2Rows &rows, Page2LibraryMatches &matches,
                             Page2Selection &selection, Page2Files &files, Page2SelectionAnalysis &analysis,
                             Page2TreeExpansion &expansion, QObject *parent)
    : QObject(parent)
    , m_registered(registered)
    , m_rows(rows)
    , m_matches(matches)
    , m_selection(selection)
    , m_files(files)
    , m_analysis(analysis)
    , m_expansion(expansion)
{
}

void Page2Keyboard::setRequestFullScreenToggle(bool value)
{
    publish(this, m_requestFullScreenToggle, value, &Page2Keyboard::requestFullScreenToggleChanged);
}

void Page2Keyboard::setTogglePlayback(bool value)
{
    publish(this, m_togglePlayback, value, &Page2Keyboard::togglePlaybackChanged);
}

void Page2Keyboard::configureNavigators()
{
    // The navigators belong to parts the page holds as long as this one:
    // their callbacks cannot outlive it.
    m_rows.folderListNavigator().isSelectable = [this](const QString &url) {
        for (const MediaFolder &folder : std::as_const(m_registered.folders()))
            if (folder.resolvedURL == url)
                return folder.isFullyLoaded;
        return true;
    };
    m_rows.folderListNavigator().onImmediateSelect = [this](const QString &url) {
        onFolderRowImmediateSelect(url);
    };
    m_rows.folderListNavigator().onSettled = [this](const QString &url) { onFolderRowSettled(url); };
    m_matches.analysisNavigator().onSettled = [this](const QUuid &id) {
        const auto it = m_matches.matchedFileMap().constFind(id);
        if (it != m_matches.matchedFileMap().cend())
            m_files.selectMatchedFile(*it);
    };
}

bool Page2Keyboard::handleArrowKey(ArrowDirection direction, bool extendSelection)
{
    return routeArrowKey(direction, extendSelection);
}

bool Page2Keyboard::handleSpaceKey()
{
    if (!m_selection.previewMediaFile())
        return false;
    setTogglePlayback(!m_togglePlayback);
    return true;
}

QList<SettlingNavigator *> Page2Keyboard::settlingNavigators() const
{
    return {&m_rows.folderListNavigator(), &m_matches.analysisNavigator()};
}

bool Page2Keyboard::hasFullScreenCandidate() const
{
    return m_selection.cachedFCPMediaFile().has_value();
}

bool Page2Keyboard::routeArrowKey(ArrowDirection direction, bool shift)
{
    const bool vertical = direction == ArrowDirection::up || direction == ArrowDirection::down;
    if (m_matches.activeSection() == Page2Section::libraryMatches) {
        if (vertical) {
            if (shift)
                m_matches.jumpLibraryGroup(direction);
            else
                m_matches.moveInLibraryGroup(direction);
        } else if (direction == ArrowDirection::left) {
            m_matches.leaveSection();
        }
        return true;
    }
    if (shift) {
        if (direction != ArrowDirection::right || !m_selection.selectedFolderURL()
            || m_matches.libraryOrder().isEmpty()
            || m_matches.libraryIdToFileIds().value(m_matches.libraryOrder().first()).isEmpty())
            return false;
        enterLibraryMatches();
        return true;
    }
    switch (direction) {
    case ArrowDirection::up:
        if (m_rows.folderListNavigator().items().isEmpty())
            return false;
        m_rows.folderListNavigator().selectPrevious();
        return true;
    case ArrowDirection::down:
        if (m_rows.folderListNavigator().items().isEmpty())
            return false;
        m_rows.folderListNavigator().selectNext();
        return true;
    case ArrowDirection::left:
        m_expansion.collapseFocusedRow(false);
        return true;
    case ArrowDirection::right:
        m_expansion.expandFocusedRow(false);
        return true;
    }
    return false;
}

void Page2Keyboard::enterLibraryMatches()
{
    const QUuid library = m_matches.libraryOrder().first();
    const QUuid firstFile = m_matches.libraryIdToFileIds().value(library).first();
    m_matches.setExpandedLibraryId(library);
    m_matches.analysisNavigator().select(firstFile);
    m_matches.setActiveSection(Page2Section::libraryMatches);
    const auto it = m_matches.matchedFileMap().constFind(firstFile);
    if (it != m_matches.matchedFileMap().cend())
        m_files.selectMatchedFile(*it);
}

void Page2Keyboard::onFolderRowImmediateSelect(const QString &url)
{
    if (m_rows.navigatorFileMap().contains(url)) {
        m_selection.setSelectedFileURL(url);
        m_selection.setSelectedFolderURL(std::nullopt);
    } else {
        m_selection.setSelectedFolderURL(url);
        m_selection.setSelectedFileURL(std::nullopt);
    }
}

void Page2Keyboard::onFolderRowSettled(const QString &url)
{
    const auto it = m_rows.navigatorFileMap().constFind(url);
    if (it != m_rows.navigatorFileMap().cend()) {
        const MediaFile file = *it;
        m_selection.setSelectedMediaFile(file);
        m_selection.setCachedFCPMediaFile(Page2Files::provisionalPreview(file));
        m_files.selectFile(file);
        return;
    }
    m_selection.setSelectedMediaFile(std::nullopt);
    m_selection.setCachedFCPMediaFile(std::nullopt);
    m_analysis.selectFolder(url);
}

} // namespace rc
