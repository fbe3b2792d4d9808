#pragma once

#include "core/Clock.h"
#include "model/MediaFolder.h"
#include "storage/AwaitableFileWriter.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace rc {

class Debouncer;
// The registry's two small files: the folder list "media_folders.json"
// ({"version":1,"folders":[...]}, each folder's identity, bookmark, last
// known place, saved counts and locality) and "media_folders_ui_state.json"
// ({"version":1}: expansion does not survive a restart). Writes are
// debounced (500 ms for the list, 900 ms for the UI state), take their
// snapshot when they fire, and encode and write off the main thread through
// one writer per file, so the later snapshot always lands last.
//
// A list the registry could not use whole (unreadable, undecodable, another
// version, or with entries that did not decode) is moved aside before the
// first write replaces it: the user never loses the folders it holds.
// Main thread.
class MediaFolderListStore
{
public:
    static constexpr const char *kStorageFileName = "media_folders.json";
    static constexpr const char *kUIStateStorageFileName = "media_folders_ui_state.json";
    static constexpr std::chrono::milliseconds kSaveDelay{500};
    static constexpr std::chrono::milliseconds kUIStateSaveDelay{900};
    static constexpr std::chrono::milliseconds kDeferredRegistrationDelay{8000};

    struct Hooks {
        std::function<QList<MediaFolder>()> folders;
        std::function<bool()> factoryResetInProgress;
        // Whether a scan or analysis task is registered.
        std::function<bool()> hasRunningWork;
    };

    struct ReadResult {
        QList<MediaFolder> folders;
        // The file holds more than `folders`: it is kept before it is replaced.
        bool unreadable = false;      // unreadable, undecodable or of another version
        qsizetype skippedRecords = 0; // entries that did not decode

    };

    MediaFolderListStore(Clock &clock, Hooks hooks);
    ~MediaFolderListStore();
    MediaFolderListStore(const MediaFolderListStore &) = delete;
    MediaFolderListStore &operator=(const MediaFolderListStore &) = delete;

    QString listPath() const { return m_listFile.path(); }
    QString uiStatePath() const { return m_uiStateFile.path(); }

    // Reads the list on any thread and logs what it could not use; no file
    // is an empty list without a word.
    static ReadResult readFolderList(const QString &path);
    // Back on the main thread, after a read.
    void applyRead(const ReadResult &read);

    void saveSynchronously();
    void saveAsync();
    void scheduleDeferredRegistrationSave();
    void saveUIStateAsync();
    // Drops the pending list saves (termination, factory reset).
    void cancelListSaves();
    void cancelUIStateSave();
    // A pending list save, written now; finishes once it (or, with none
    // pending, the write under way) has ended.
    QFuture<void> listSaveDone();

    void waitForPendingWrites();

private:
    void writeListInBackground();
    void writeUIStateInBackground();
    void deferredSaveFired();

    Hooks m_hooks;
    AwaitableFileWriter m_listFile;
    AwaitableFileWriter m_uiStateFile;
    std::unique_ptr<Debouncer> m_save;
    std::unique_ptr<Debouncer> m_uiStateSave;
    std::unique_ptr<Debouncer> m_deferredRegistrationSave;
};

} // namespace rc
