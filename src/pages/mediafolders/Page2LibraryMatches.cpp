#include "pages/mediafolders/Page2LibraryMatches.h"

#include "core/PublishedField.h"
#include "pages/mediafolders/Page2NameOrder.h"

namespace rc {

Page2LibraryMatches::Page2LibraryMatches(Clock &clock, QObject *parent)
    : QObject(parent)
    , m_analysisNavigator(clock, std::chrono::milliseconds(200))
{
}

void Page2LibraryMatches::setActiveSection(Page2Section value)
{
    publish(this, m_activeSection, value, &Page2LibraryMatches::activeSectionChanged);
}

void Page2LibraryMatches::setExpandedLibraryId(std::optional<QUuid> value)
{
    publish(this, m_expandedLibraryId, std::move(value), &Page2LibraryMatches::expandedLibraryIdChanged);
}

void Page2LibraryMatches::rebuild(const FolderAnalysisResult &result)
{
    QList<QUuid> order;
    QHash<QUuid, QList<QUuid>> libraryToFiles;
    QHash<QUuid, QUuid> fileToLibrary;
    QHash<QUuid, MatchedFile> matched;
    QList<QUuid> items;
    for (const LibraryMatch &match : std::as_const(result.libraryMatches)) {
        order.append(match.id);
        // The order of mediaKindThenNameOrder, made from keys taken once per
        // file: a library can match ten thousand files of a folder.
        QList<QStringView> names;
        QList<int> kinds;
        names.reserve(match.matchedFiles.size());
        kinds.reserve(match.matchedFiles.size());
        for (const MatchedFile &file : match.matchedFiles) {
            names.append(file.fileName);
            kinds.append(int(file.mediaType));
        }
        QList<MatchedFile> files;
        files.reserve(names.size());
        for (const qsizetype index : finderNameOrder(names, kinds))
            files.append(match.matchedFiles.at(index));
        QList<QUuid> ids;
        ids.reserve(files.size());
        for (const MatchedFile &file : std::as_const(files)) {
            ids.append(file.id);
            fileToLibrary.insert(file.id, match.id);
            matched.insert(file.id, file);
            items.append(file.id);
        }
        libraryToFiles.insert(match.id, ids);
    }
    m_libraryOrder = std::move(order);
    m_libraryIdToFileIds = std::move(libraryToFiles);
    m_fileIdToLibraryId = std::move(fileToLibrary);
    m_matchedFileMap = std::move(matched);
    const bool noItems = items.isEmpty();
    m_analysisNavigator.setItems(std::move(items));
    if (m_expandedLibraryId && !m_libraryIdToFileIds.contains(*m_expandedLibraryId))
        setExpandedLibraryId(std::nullopt);
    if (m_activeSection == Page2Section::libraryMatches && noItems) {
        setActiveSection(Page2Section::folderList);
        m_analysisNavigator.select(std::nullopt);
    }
}

void Page2LibraryMatches::leaveSection()
{
    if (m_activeSection != Page2Section::libraryMatches)
        return;
    m_analysisNavigator.select(std::nullopt);
    setActiveSection(Page2Section::folderList);
}

void Page2LibraryMatches::jumpLibraryGroup(ArrowDirection direction)
{
    if (!m_expandedLibraryId)
        return;
    const qsizetype index = m_libraryOrder.indexOf(*m_expandedLibraryId);
    if (index < 0)
        return;
    const qsizetype next = index + (direction == ArrowDirection::down ? 1 : -1);
    if (next < 0 || next >= m_libraryOrder.size())
        return;
    const QUuid neighbour = m_libraryOrder.at(next);
    const QList<QUuid> files = m_libraryIdToFileIds.value(neighbour);
    if (files.isEmpty())
        return;
    setExpandedLibraryId(neighbour);
    m_analysisNavigator.syncCurrentIndex(files.first());
}

void Page2LibraryMatches::moveInLibraryGroup(ArrowDirection direction)
{
    if (!m_expandedLibraryId)
        return;
    const QList<QUuid> files = m_libraryIdToFileIds.value(*m_expandedLibraryId);
    if (files.isEmpty())
        return;
    const std::optional<QUuid> focused = m_analysisNavigator.focusedId();
    const qsizetype index = focused ? files.indexOf(*focused) : -1;
    QUuid target = files.first();
    if (index >= 0) {
        const qsizetype next = index + (direction == ArrowDirection::down ? 1 : -1);
        if (next < 0 || next >= files.size())
            return;
        target = files.at(next);
    }
    m_analysisNavigator.syncCurrentIndex(target);
}

void Page2LibraryMatches::toggleLibraryExpansion(const QUuid &libraryId)
{
    setExpandedLibraryId(m_expandedLibraryId == libraryId ? std::nullopt : std::optional<QUuid>(libraryId));
}

} // namespace rc
