#pragma once

#include "storage/StorageUpdateEvent.h"

#include <QObject>
#include <QString>

namespace rc {

// Changes of stored library records and of the cross-library index, told
// between services and page models that hold no reference to each other.
// Bound to the main thread: senders emit there (work elsewhere switches to
// the main thread first) and each emit reaches every subscriber connected at
// that moment before it returns. Nothing is kept: a later subscriber never
// sees an earlier event.
class LibraryEventBus : public QObject
{
    Q_OBJECT
public:
    static LibraryEventBus &shared();

    explicit LibraryEventBus(QObject *parent = nullptr);
    Q_DISABLE_COPY(LibraryEventBus)

signals:
    void storageUpdated(const rc::StorageUpdateEvent &event);
    // One event per path whose index entries changed.
    void indexChanged(const QString &path);
};

} // namespace rc
