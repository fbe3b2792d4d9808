#pragma once

#include "model/FCPMediaFile.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace rc {

class FCPLibraryStorageManager;
class Page1ShownLibrary;

// The files chosen on page 1: the media file the preview shows, the links
// selected in the link list, and which of the chosen files and libraries
// were found missing on disk. Published (a getter and a ...Changed signal
// each). The existence probes run on the global pool; a probe's answer is
// dropped once another file or library was chosen after it. GUI thread.
class Page1FileSelection : public QObject
{
    Q_OBJECT
public:
    Page1FileSelection(const Page1ShownLibrary &shownLibrary, FCPLibraryStorageManager &libraryStore,
                       QObject *parent = nullptr);
    Q_DISABLE_COPY(Page1FileSelection)

    const std::optional<FCPMediaFile> &selectedMediaFile() const { return m_selectedMediaFile; }
    const QSet<QUuid> &selectedSymlinkFileIds() const { return m_selectedSymlinkFileIds; }
    const QSet<QUuid> &missingFileIds() const { return m_missingFileIds; }
    const QSet<QString> &missingLibraryPaths() const { return m_missingLibraryPaths; }

    void setSelectedMediaFile(std::optional<FCPMediaFile> value);
    void setSelectedSymlinkFileIds(QSet<QUuid> value);
    void setMissingFileIds(QSet<QUuid> value);
    void setMissingLibraryPaths(QSet<QString> value);

    // Chooses a file of the shown (filtered) lists and probes whether it,
    // or a link's target, is there; a link's answer is also stored as its
    // known location. An id not shown changes nothing.
    void selectMediaFile(const QUuid &id, bool fromSymlinks);
    // Chooses a link of the loaded link list, without a probe.
    void selectSymlinkFile(const QUuid &id);
    // Marks the library missing when its bundle is not found.
    void checkLibraryPresence(const QString &url);

    // The tokens of the latest probes (not published).
    const std::optional<QUuid> &mediaSelectionToken() const { return m_mediaSelectionToken; }
    const std::optional<QUuid> &librarySelectionToken() const { return m_librarySelectionToken; }

signals:
    void selectedMediaFileChanged();
    void selectedSymlinkFileIdsChanged();
    void missingFileIdsChanged();
    void missingLibraryPathsChanged();

private:
    const Page1ShownLibrary &m_shownLibrary;
    FCPLibraryStorageManager &m_libraryStore;
    std::optional<FCPMediaFile> m_selectedMediaFile;
    QSet<QUuid> m_selectedSymlinkFileIds;
    QSet<QUuid> m_missingFileIds;
    QSet<QString> m_missingLibraryPaths;
    std::optional<QUuid> m_mediaSelectionToken;
    std::optional<QUuid> m_librarySelectionToken;
};

} // namespace rc
