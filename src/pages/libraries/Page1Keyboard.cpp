#include "pages/libraries/Page1Keyboard.h"

#include "core/Log.h"
#include "core/PublishedField.h"
#include "pages/libraries/MediaFileIds.h"
#include "pages/libraries/Page1FileSelection.h"
#include "pages/libraries/Page1FolderStates.h"
#include "pages/libraries/Page1ShownLibrary.h"

#include <QFileInfo>

namespace rc {

Page1Keyboard::Page1Keyboard(Clock &clock, Parts parts, QObject *parent)
    : QObject(parent),
      m_parts(parts),
      m_libraryNavigator(clock, kLibrarySettle),
      m_originalMediaNavigator(clock, kMediaSettle),
      m_symlinkMediaNavigator(clock, kMediaSettle)
{
    configureNavigators();
}

void Page1Keyboard::setActiveKeyboardSection(FocusSection value)
{
    publish(this, m_activeKeyboardSection, value, &Page1Keyboard::activeKeyboardSectionChanged);
}

void Page1Keyboard::setRequestFullScreenToggle(bool value)
{
    publish(this, m_requestFullScreenToggle, value, &Page1Keyboard::requestFullScreenToggleChanged);
}

bool Page1Keyboard::hasFullScreenCandidate() const
{
    return m_parts.fileSelection.selectedMediaFile().has_value();
}

void Page1Keyboard::configureNavigators()
{
    // The navigators are members: their callbacks die with the part, and the
    // parts they reach live as long as it.
    Page1ShownLibrary &shown = m_parts.shownLibrary;
    Page1FileSelection &files = m_parts.fileSelection;
    m_libraryNavigator.onImmediateSelect = [&shown](const QString &url) { shown.setSelectedFileURL(url); };
    m_libraryNavigator.onSettled = [this](const QString &url) { selectLibraryFile(url); };
    m_originalMediaNavigator.onImmediateSelect = [&files](const QUuid &) { files.setSelectedSymlinkFileIds({}); };
    m_originalMediaNavigator.onSettled = [&files](const QUuid &id) { files.selectMediaFile(id, false); };
    m_symlinkMediaNavigator.onImmediateSelect = [&files](const QUuid &id) { files.setSelectedSymlinkFileIds({id}); };
    m_symlinkMediaNavigator.onSettled = [&files](const QUuid &id) { files.selectMediaFile(id, true); };
    connect(&m_parts.folderStates, &Page1FolderStates::cachedAllReadyLibraryFilesChanged, this,
            [this] { m_libraryNavigator.setItems(m_parts.folderStates.cachedAllReadyLibraryFiles()); });
}

QList<SettlingNavigator *> Page1Keyboard::settlingNavigators() const
{
    auto *self = const_cast<Page1Keyboard *>(this);
    return {&self->m_libraryNavigator, &self->m_originalMediaNavigator, &self->m_symlinkMediaNavigator};
}

void Page1Keyboard::selectLibraryFile(const QString &url)
{
    const Page1FolderStates &folders = m_parts.folderStates;
    if (folders.prewarmingProgressByLibrary().contains(url)) {
        logLine(QStringLiteral("⏱️ [P1-UI] selectLibraryFile 가드: 분석 진행 중 — 무시 ") + QFileInfo(url).fileName());
        return;
    }
    setActiveKeyboardSection(FocusSection::library);
    m_activeMediaNavigator = nullptr;
    m_parts.shownLibrary.setSelectedFileURL(url);
    const QHash<QUuid, QHash<QString, StoredLibraryData>> &copies = folders.folderStorageData();
    const QHash<QUuid, QList<QString>> &lists = folders.folderFileLists();
    for (auto folder = lists.cbegin(); folder != lists.cend(); ++folder) {
        if (!folder.value().contains(url))
            continue;
        const auto records = copies.constFind(folder.key());
        if (records == copies.cend())
            continue;
        const auto record = records->constFind(url);
        if (record != records->cend()) {
            m_parts.shownLibrary.setSelectedLibrary(record->info);
            break;
        }
    }
    m_parts.fileSelection.checkLibraryPresence(url);
}

void Page1Keyboard::revealMediaFile(const QString &url)
{
    const auto byUrl = [&](const FCPMediaFile &file) { return file.url == url; };
    const QList<FCPMediaFile> &originals = m_parts.shownLibrary.originalFiles();
    const QList<FCPMediaFile> &links = m_parts.shownLibrary.symlinkedFiles();
    Page1FileSelection &files = m_parts.fileSelection;
    if (const auto original = std::find_if(originals.cbegin(), originals.cend(), byUrl); original != originals.cend()) {
        files.setSelectedSymlinkFileIds({});
        files.setSelectedMediaFile(*original);
        m_originalMediaNavigator.select(original->id);
        m_symlinkMediaNavigator.select(std::nullopt);
        setActiveKeyboardSection(FocusSection::media);
        m_activeMediaNavigator = &m_originalMediaNavigator;
        return;
    }
    if (const auto link = std::find_if(links.cbegin(), links.cend(), byUrl); link != links.cend()) {
        files.setSelectedSymlinkFileIds({link->id});
        files.setSelectedMediaFile(*link);
        m_symlinkMediaNavigator.select(link->id);
        m_originalMediaNavigator.select(std::nullopt);
        setActiveKeyboardSection(FocusSection::media);
        m_activeMediaNavigator = &m_symlinkMediaNavigator;
    }
}

void Page1Keyboard::syncMediaNavigatorItems()
{
    m_originalMediaNavigator.setItems(mediaFileIds(m_parts.shownLibrary.filteredOriginalFiles()));
    m_symlinkMediaNavigator.setItems(mediaFileIds(m_parts.shownLibrary.filteredSymlinkedFiles()));
}

void Page1Keyboard::takeKeysInLibraries()
{
    setActiveKeyboardSection(FocusSection::library);
}

void Page1Keyboard::takeKeysInMedia(bool links)
{
    syncMediaNavigatorItems();
    const QList<FCPMediaFile> &files =
        links ? m_parts.shownLibrary.filteredSymlinkedFiles() : m_parts.shownLibrary.filteredOriginalFiles();
    if (files.isEmpty())
        return;
    KeyboardListNavigator<QUuid> &navigator = links ? m_symlinkMediaNavigator : m_originalMediaNavigator;
    setActiveKeyboardSection(FocusSection::media);
    m_activeMediaNavigator = &navigator;
}

bool Page1Keyboard::handleArrowKey(ArrowDirection direction, bool extendSelection)
{
    if (extendSelection)
        return false;
    if (m_activeKeyboardSection == FocusSection::library) {
        switch (direction) {
        case ArrowDirection::up:
        case ArrowDirection::down:
            if (m_libraryNavigator.items().isEmpty())
                return false;
            if (direction == ArrowDirection::up)
                m_libraryNavigator.selectPrevious();
            else
                m_libraryNavigator.selectNext();
            return true;
        case ArrowDirection::left:
            return true;
        case ArrowDirection::right:
            syncMediaNavigatorItems();
            if (!m_parts.shownLibrary.filteredOriginalFiles().isEmpty()) {
                setActiveKeyboardSection(FocusSection::media);
                m_activeMediaNavigator = &m_originalMediaNavigator;
                m_symlinkMediaNavigator.select(std::nullopt);
                m_originalMediaNavigator.syncCurrentIndex(m_parts.shownLibrary.filteredOriginalFiles().first().id);
            } else if (!m_parts.shownLibrary.filteredSymlinkedFiles().isEmpty()) {
                setActiveKeyboardSection(FocusSection::media);
                m_activeMediaNavigator = &m_symlinkMediaNavigator;
                m_originalMediaNavigator.select(std::nullopt);
                m_symlinkMediaNavigator.syncCurrentIndex(m_parts.shownLibrary.filteredSymlinkedFiles().first().id);
            }
            return true;
        }
        return false;
    }
    switch (direction) {
    case ArrowDirection::up:
        if (!m_activeMediaNavigator)
            return true;
        if (m_activeMediaNavigator == &m_symlinkMediaNavigator && m_symlinkMediaNavigator.currentIndex() == 0
            && !m_parts.shownLibrary.filteredOriginalFiles().isEmpty()) {
            m_symlinkMediaNavigator.select(std::nullopt);
            m_activeMediaNavigator = &m_originalMediaNavigator;
            m_originalMediaNavigator.syncCurrentIndex(m_parts.shownLibrary.filteredOriginalFiles().last().id);
        } else {
            m_activeMediaNavigator->selectPrevious();
        }
        return true;
    case ArrowDirection::down:
        if (!m_activeMediaNavigator)
            return true;
        if (m_activeMediaNavigator == &m_originalMediaNavigator
            && m_originalMediaNavigator.currentIndex() == m_originalMediaNavigator.items().size() - 1
            && !m_parts.shownLibrary.filteredSymlinkedFiles().isEmpty()) {
            m_originalMediaNavigator.select(std::nullopt);
            m_activeMediaNavigator = &m_symlinkMediaNavigator;
            m_symlinkMediaNavigator.syncCurrentIndex(m_parts.shownLibrary.filteredSymlinkedFiles().first().id);
        } else {
            m_activeMediaNavigator->selectNext();
        }
        return true;
    case ArrowDirection::left:
        m_parts.fileSelection.setSelectedMediaFile(std::nullopt);
        m_parts.fileSelection.setSelectedSymlinkFileIds({});
        m_originalMediaNavigator.select(std::nullopt);
        m_symlinkMediaNavigator.select(std::nullopt);
        m_activeMediaNavigator = nullptr;
        setActiveKeyboardSection(FocusSection::library);
        return true;
    case ArrowDirection::right:
        return true;
    }
    return false;
}

bool Page1Keyboard::handleSpaceKey()
{
    if (!m_parts.fileSelection.selectedMediaFile())
        return false;
    publish(this, m_togglePlayback, !m_togglePlayback, &Page1Keyboard::togglePlaybackChanged);
    return true;
}

} // namespace rc
