#pragma once

#include "storage/StoredLibraryData.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace rc {

class AppPreferences;
class FCPLibraryStorageManager;
class MonitoredFoldersManager;
class Page1FolderStates;
class Page1Keyboard;
class Page1LibrarySelection;
class Page1LinkChecks;
class Page1LinkMarks;
class Page1ShownLibrary;

// Bringing back the library the user looked at last when page 1 shows its
// list (or the first monitored library when none is remembered): at once
// from a record already in memory, else from the store's asynchronous load
// unless something was chosen meanwhile. The library is painted from its
// record without an analysis; an older record is then analysed again. GUI
// thread.
class Page1AutoLoad : public QObject
{
    Q_OBJECT
public:
    struct Services {
        AppPreferences &preferences;
        MonitoredFoldersManager &monitoredFolders;
        FCPLibraryStorageManager &libraryStore;
    };

    struct Parts {
        Page1ShownLibrary &shownLibrary;
        Page1LinkMarks &linkMarks;
        const Page1FolderStates &folderStates;
        Page1Keyboard &keyboard;
        Page1LinkChecks &linkChecks;
        Page1LibrarySelection &librarySelection;
    };

    Page1AutoLoad(Services services, Parts parts, QObject *parent = nullptr);
    Q_DISABLE_COPY(Page1AutoLoad)

    void autoLoadLastLibraryIfNeeded();
    // The first library of the monitored folders, in their order.
    std::optional<QString> firstMonitoredLibraryURL() const;
    // The token of the latest asynchronous load (not published).
    const std::optional<QUuid> &autoLoadLastLibraryToken() const { return m_autoLoadLastLibraryToken; }

signals:
    // An asynchronous auto-load has applied or dropped its result.
    void autoLoadFinished();

private:
    void applyAutoLoadedLibrary(const StoredLibraryData &record, const QString &libraryPath,
                                const QString &libraryURL);
    void applyStoredLibraryRecord(const StoredLibraryData &record);

    Services m_services;
    Parts m_parts;
    std::optional<QUuid> m_autoLoadLastLibraryToken;
};

} // namespace rc
