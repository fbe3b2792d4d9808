#include "pages/mediafolders/Page2Files.h"

#include "appservices/MediaKindThenNameOrder.h"
#include "core/PathComponents.h"
#include "pages/mediafolders/Page2ExistenceChecks.h"
#include "pages/mediafolders/Page2LibraryMatches.h"
#include "pages/mediafolders/Page2RegisteredFolders.h"
#include "pages/mediafolders/Page2Rows.h"
#include "pages/mediafolders/Page2Selection.h"
#include "pages/mediafolders/Page2SelectionAnalysis.h"

#include <algorithm>

namespace rc {

Page2Files::Page2Files(PrioritizeFolder prioritizeFolder, Page2RegisteredFolders &registered, Page2Rows &rows,
                       Page2LibraryMatches &matches, Page2Selection &selection, Page2ExistenceChecks &existence,
                       Page2SelectionAnalysis &analysis, QObject *parent)
    : QObject(parent)
    , m_prioritizeFolder(std::move(prioritizeFolder))
    , m_registered(registered)
    , m_rows(rows)
    , m_matches(matches)
    , m_selection(selection)
    , m_existence(existence)
    , m_analysis(analysis)
{
}

FCPMediaFile Page2Files::provisionalPreview(const MediaFile &file)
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

FCPMediaFile Page2Files::provisionalPreview(const MatchedFile &file)
{
    FCPMediaFile preview;
    preview.id = QUuid::createUuid();
    preview.url = file.filePath;
    preview.name = file.fileName;
    preview.sizeBytes = file.sizeBytes;
    preview.mediaType = file.mediaType;
    return preview;
}

void Page2Files::selectFile(const MediaFile &file)
{
    m_selection.clearCollapsedHiddenFileSelection();
    m_matches.leaveSection();
    m_selection.setSelectedFileURL(file.url);
    m_selection.setSelectedMediaFile(file);
    const FCPMediaFile provisional = provisionalPreview(file);
    m_selection.setCachedFCPMediaFile(provisional);
    if (m_prioritizeFolder)
        m_prioritizeFolder(file.url);
    m_analysis.analyzeFile(file.url);
    m_existence.checkFileExistence(file.url, provisional);
}

void Page2Files::selectMatchedFile(const MatchedFile &file)
{
    m_selection.clearCollapsedHiddenFileSelection();
    m_selection.setSelectedFileURL(file.filePath);
    const FCPMediaFile provisional = provisionalPreview(file);
    m_selection.setCachedFCPMediaFile(provisional);
    m_existence.checkFileExistence(file.filePath, provisional);
}

void Page2Files::focusMatchedFile(const MatchedFile &file)
{
    if (!m_selection.selectedFolderURL())
        return;
    const auto library = m_matches.fileIdToLibraryId().constFind(file.id);
    if (library != m_matches.fileIdToLibraryId().cend())
        m_matches.setExpandedLibraryId(*library);
    m_matches.analysisNavigator().select(file.id);
    m_matches.setActiveSection(Page2Section::libraryMatches);
}

void Page2Files::selectPreviewItem(const FCPMediaFile &item)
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

QList<FCPMediaFile> Page2Files::previewSiblingFiles() const
{
    if (!m_selection.selectedFileURL())
        return {};
    QList<MediaFile> files =
        m_registered.filesInFolder(parentFolderPath(*m_selection.selectedFileURL())).value_or(QList<MediaFile>{});
    std::stable_sort(files.begin(), files.end(), mediaKindThenNameOrder);
    QList<FCPMediaFile> previews;
    previews.reserve(files.size());
    for (const MediaFile &file : std::as_const(files))
        previews.append(provisionalPreview(file));
    return previews;
}

QList<FCPMediaFile> Page2Files::libraryMatchPreviewFiles() const
{
    if (!m_selection.selectedFileURL())
        return {};
    const QString &selected = *m_selection.selectedFileURL();
    for (const LibraryMatch &match : m_selection.analysisResult().libraryMatches) {
        const bool holds = std::any_of(match.matchedFiles.cbegin(), match.matchedFiles.cend(),
                                       [&](const MatchedFile &f) { return f.filePath == selected; });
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
