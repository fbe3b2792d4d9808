#pragma once

#include "core/LatestPerKey.h"
#include "storage/StorageUpdateEvent.h"

#include <QList>
#include <QObject>

#include <chrono>
#include <memory>

namespace rc {

class Clock;
class LibraryEventBus;
class Page1FileSelection;
class Page1FolderStates;
class Page1LinkMarks;
class Page1ManageMedia;
class Page1ShownLibrary;
class Throttler;

// Page 1's side of the records announced on the bus, whoever wrote them
// (its own work included: the source is not looked at): every folder table
// takes the new record, and the shown library, when it is that one, paints
// it, keeping what is still selected of it. Updates are gathered for 500 ms,
// the latest per library in order of first arrival, so that a burst about
// several libraries reaches every library's folder copies. GUI thread.
class Page1StorageUpdates : public QObject
{
    Q_OBJECT
public:
    struct Parts {
        Page1ShownLibrary &shownLibrary;
        Page1LinkMarks &linkMarks;
        Page1FileSelection &fileSelection;
        Page1FolderStates &folderStates;
        Page1ManageMedia &manageMedia;
    };

    static constexpr std::chrono::milliseconds kEventThrottle{500};

    Page1StorageUpdates(LibraryEventBus &eventBus, Clock &clock, Parts parts, QObject *parent = nullptr);
    ~Page1StorageUpdates() override;
    Q_DISABLE_COPY(Page1StorageUpdates)

    // One announcement, applied at once.
    void handleStorageUpdate(const StorageUpdateEvent &event);

private:
    void deliverStorageUpdates();

    Parts m_parts;
    LatestPerKey<StorageUpdateEvent> m_pendingStorageUpdates;
    std::unique_ptr<Throttler> m_storageUpdateThrottle;
};

} // namespace rc
