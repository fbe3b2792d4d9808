// The selected file: its preview at once, its library matches or the
// libraries it could be linked to, the checks that find vanished files and
// links, and the full-screen viewer's lists.
#include "pages/mediafolders/Page2ViewModel.h"

#include "appservices/MediaKindThenNameOrder.h"
#include "core/PathComponents.h"
#include "core/Log.h"
#include "crossindex/CrossAnalysisService.h"
#include "platform/EntryIdentity.h"
#include "platform/SymbolicLink.h"
#include "platform/WhenFinished.h"
#include "repositories/DefaultFileUsageRepository.h"
#include "repositories/FileUsageService.h"
#include "storage/FolderAnalysisStorageManager.h"

#include <QDir>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace rc {

namespace {

} // namespace

FCPMediaFile Page2ViewModel::provisionalPreview(const MediaFile &file)
{
    FCPMediaFile preview;
    preview.id = QUuid::createUuid();
    preview.url = file.url;
    preview.name = file.name;
    preview.size = file.size;
    preview.sizeBytes = file.sizeBytes;
    preview.mediaType = file.mediaType;
    return preview;
}

FCPMediaFile Page2ViewModel::provisionalPreview(const MatchedFile &file)
{
    FCPMediaFile preview;
    preview.id = QUuid::createUuid();
    preview.url = file.filePath;
    preview.name = file.fileName;
    preview.sizeBytes = file.sizeBytes;
    preview.mediaType = file.mediaType;
    return preview;
}

void Page2ViewModel::selectFile(const MediaFile &file)
{
    m_selection.clearCollapsedHiddenFileSelection();
    m_matches.leaveSection();
    m_selection.setSelectedFileURL(file.url);
    m_selection.setSelectedMediaFile(file);
    const FCPMediaFile provisional = provisionalPreview(file);
    m_selection.setCachedFCPMediaFile(provisional);
    if (m_services.prioritizeFolder)
        m_services.prioritizeFolder(file.url);
    m_analysis.analyzeFile(file.url);
    m_existence.checkFileExistence(file.url, provisional);
}

void Page2ViewModel::selectMatchedFile(const MatchedFile &file)
{
    m_selection.clearCollapsedHiddenFileSelection();
    m_selection.setSelectedFileURL(file.filePath);
    const FCPMediaFile provisional = provisionalPreview(file);
    m_selection.setCachedFCPMediaFile(provisional);
    m_existence.checkFileExistence(file.filePath, provisional);
}

void Page2ViewModel::focusMatchedFile(const MatchedFile &file)
{
    if (!m_selection.selectedFolderURL())
        return;
    const auto library = m_matches.fileIdToLibraryId().constFind(file.id);
    if (library != m_matches.fileIdToLibraryId().cend())
        m_matches.setExpandedLibraryId(*library);
    m_matches.analysisNavigator().select(file.id);
    m_matches.setActiveSection(Page2Section::libraryMatches);
}

void Page2ViewModel::selectPreviewItem(const FCPMediaFile &item)
{
    if (m_matches.activeSection() == Page2Section::folderList) {
        const std::optional<MediaFile> file = m_registered.mediaFile(item.url);
        if (!file)
            return;
        m_rows.folderListNavigator().select(file->url);
        selectFile(*file);
        return;
    }
    for (const LibraryMatch &match : std::as_const(m_selection.analysisResult().libraryMatches))
        for (const MatchedFile &matched : match.matchedFiles)
            if (matched.filePath == item.url) {
                focusMatchedFile(matched);
                selectMatchedFile(matched);
                return;
            }
}

QList<FCPMediaFile> Page2ViewModel::previewSiblingFiles() const
{
    if (!m_selection.selectedFileURL())
        return {};
    QList<MediaFile> files = m_registered.filesInFolder(parentFolderPath(*m_selection.selectedFileURL())).value_or(QList<MediaFile>{});
    std::stable_sort(files.begin(), files.end(), mediaKindThenNameOrder);
    QList<FCPMediaFile> previews;
    previews.reserve(files.size());
    for (const MediaFile &file : std::as_const(files))
        previews.append(provisionalPreview(file));
    return previews;
}

QList<FCPMediaFile> Page2ViewModel::libraryMatchPreviewFiles() const
{
    if (!m_selection.selectedFileURL())
        return {};
    for (const LibraryMatch &match : m_selection.analysisResult().libraryMatches) {
        const bool holds = std::any_of(match.matchedFiles.cbegin(), match.matchedFiles.cend(),
                                       [&](const MatchedFile &f) { return f.filePath == *m_selection.selectedFileURL(); });
        if (!holds)
            continue;
        QList<FCPMediaFile> previews;
        for (const MatchedFile &file : match.matchedFiles)
            previews.append(provisionalPreview(file));
        return previews;
    }
    return {};
}

} // namespace rc
