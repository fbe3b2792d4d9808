#pragma once

#include "appservices/KeyboardListNavigator.h"
#include "appservices/KeyboardSectionRoutable.h"
#include "core/Clock.h"
#include "model/FolderAnalysisResult.h"
#include "pages/mediafolders/Page2Types.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QUuid>

#include <optional>

namespace rc {

// The library matches of page 2's analysis pane as the keyboard walks
// them: the libraries in order, each one's matched files by media kind then
// name, the expanded library's card, and which of the page's two lists has
// the keyboard. Made again from every result the pane shows. A QObject of
// the GUI thread.
class Page2LibraryMatches : public QObject
{
    Q_OBJECT
public:
    explicit Page2LibraryMatches(Clock &clock, QObject *parent = nullptr);
    Q_DISABLE_COPY(Page2LibraryMatches)

    // ---- published ----
    Page2Section activeSection() const { return m_activeSection; }
    const std::optional<QUuid> &expandedLibraryId() const { return m_expandedLibraryId; }
    void setActiveSection(Page2Section value);
    void setExpandedLibraryId(std::optional<QUuid> value);

    KeyboardListNavigator<QUuid> &analysisNavigator() { return m_analysisNavigator; }
    const QList<QUuid> &libraryOrder() const { return m_libraryOrder; }
    const QHash<QUuid, QList<QUuid>> &libraryIdToFileIds() const { return m_libraryIdToFileIds; }
    const QHash<QUuid, QUuid> &fileIdToLibraryId() const { return m_fileIdToLibraryId; }
    const QHash<QUuid, MatchedFile> &matchedFileMap() const { return m_matchedFileMap; }

    // The maps of the result the pane now shows. An expanded card whose
    // library is gone closes; with no matched file left the keyboard goes
    // back to the folder list.
    void rebuild(const FolderAnalysisResult &result);
    // The keyboard goes back to the folder list, the match list's focus
    // cleared.
    void leaveSection();

    // The shift-arrows: the neighbouring library's card opens on its first
    // file. The plain arrows: the next or previous file of the open card.
    void jumpLibraryGroup(ArrowDirection direction);
    void moveInLibraryGroup(ArrowDirection direction);
    // Opens the library's card, or closes it when it is the open one.
    void toggleLibraryExpansion(const QUuid &libraryId);

signals:
    void activeSectionChanged();
    void expandedLibraryIdChanged();

private:
    KeyboardListNavigator<QUuid> m_analysisNavigator;
    Page2Section m_activeSection = Page2Section::folderList;
    std::optional<QUuid> m_expandedLibraryId;
    QList<QUuid> m_libraryOrder;
    QHash<QUuid, QList<QUuid>> m_libraryIdToFileIds;
    QHash<QUuid, QUuid> m_fileIdToLibraryId;
    QHash<QUuid, MatchedFile> m_matchedFileMap;
};

} // namespace rc
