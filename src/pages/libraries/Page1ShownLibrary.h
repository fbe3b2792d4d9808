#pragma once

#include "model/FCPLibraryInfo.h"
#include "model/FCPMediaFile.h"
#include "model/MediaFilter.h"
#include "pages/libraries/MediaFileSort.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace rc {

class AppPreferences;

// The library page 1 shows and its two media lists: the selected library
// and its file, the original media and the links as loaded, the same
// filtered and sorted, each link's display folder, the filter, and whether
// each list is still loading. Published (a getter and a ...Changed signal
// each); the other parts of the page paint it. GUI thread.
class Page1ShownLibrary : public QObject
{
    Q_OBJECT
public:
    explicit Page1ShownLibrary(AppPreferences &preferences, QObject *parent = nullptr);
    Q_DISABLE_COPY(Page1ShownLibrary)

    const std::optional<FCPLibraryInfo> &selectedLibrary() const { return m_selectedLibrary; }
    const std::optional<QString> &selectedFileURL() const { return m_selectedFileURL; }
    // The selected library's path; nothing without a selected library.
    std::optional<QString> selectedLibraryPath() const
    {
        return m_selectedLibrary ? std::optional<QString>(m_selectedLibrary->url) : std::nullopt;
    }
    const QList<FCPMediaFile> &originalFiles() const { return m_originalFiles; }
    const QList<FCPMediaFile> &symlinkedFiles() const { return m_symlinkedFiles; }
    const QList<FCPMediaFile> &filteredOriginalFiles() const { return m_filteredOriginalFiles; }
    const QList<FCPMediaFile> &filteredSymlinkedFiles() const { return m_filteredSymlinkedFiles; }
    const QHash<QUuid, QString> &symlinkDisplayPathMap() const { return m_symlinkDisplayPathMap; }
    const MediaFilter &mediaFilter() const { return m_mediaFilter; }
    bool isLoadingOriginals() const { return m_isLoadingOriginals; }
    bool isLoadingSymlinks() const { return m_isLoadingSymlinks; }

    void setSelectedLibrary(std::optional<FCPLibraryInfo> value);
    void setSelectedFileURL(std::optional<QString> value);
    void setIsLoadingOriginals(bool value);
    void setIsLoadingSymlinks(bool value);
    // Every assignment refilters both lists.
    void setMediaFilter(MediaFilter value);
    // The media-kind buttons: that kind, or everything again when exactly
    // that filter was on.
    void toggleMediaTypeFilter(MediaKind kind);

    // The shown lists change only here, each refiltered (and the links'
    // display folders rebuilt) unless it is the very list again.
    void applyOriginalFiles(QList<FCPMediaFile> files);
    void applySymlinkedFiles(QList<FCPMediaFile> files);

    // The library the lists were last switched to (not published): a late
    // result made for another one is dropped.
    const std::optional<QString> &lastHandledLibraryPath() const { return m_lastHandledLibraryPath; }
    void setLastHandledLibraryPath(std::optional<QString> path) { m_lastHandledLibraryPath = std::move(path); }

signals:
    void selectedLibraryChanged();
    void selectedFileURLChanged();
    void originalFilesChanged();
    void symlinkedFilesChanged();
    void filteredOriginalFilesChanged();
    void filteredSymlinkedFilesChanged();
    void symlinkDisplayPathMapChanged();
    void mediaFilterChanged();
    void isLoadingOriginalsChanged();
    void isLoadingSymlinksChanged();

private:
    void refreshFilteredFiles();
    QList<FCPMediaFile> filteredMediaFiles(const QList<FCPMediaFile> &files) const;
    void rebuildSymlinkDisplayPathMap();

    AppPreferences &m_preferences;
    mutable MediaSortKeyCache m_sortKeys;
    QHash<QString, QString> m_displayFolders; // link target (with its link for a relative one) -> display folder

    std::optional<FCPLibraryInfo> m_selectedLibrary;
    std::optional<QString> m_selectedFileURL;
    QList<FCPMediaFile> m_originalFiles;
    QList<FCPMediaFile> m_symlinkedFiles;
    QList<FCPMediaFile> m_filteredOriginalFiles;
    QList<FCPMediaFile> m_filteredSymlinkedFiles;
    QHash<QUuid, QString> m_symlinkDisplayPathMap;
    MediaFilter m_mediaFilter;
    bool m_isLoadingOriginals = false;
    bool m_isLoadingSymlinks = false;
    std::optional<QString> m_lastHandledLibraryPath;
};

} // namespace rc
