#pragma once

#include "core/TaskSlot.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

namespace rc {

class Page3DestinationFolders;
class Page3DestinationPolling;
class Page3Library;
class Page3LinkStates;
class Page3Selection;
class VolumeEventService;

// A drive coming or going: the library destinations on it and the shown
// library's link marks follow at once, without waiting for the 30 s check.
// The links are resolved again on the global pool, a destination's
// bookmark there too. GUI thread.
class Page3VolumeReactions : public QObject
{
    Q_OBJECT
public:
    struct Parts {
        const Page3Library &library;
        Page3LinkStates &links;
        Page3Selection &selection;
        Page3DestinationFolders &folders;
        Page3DestinationPolling &polling;
    };

    Page3VolumeReactions(VolumeEventService &volumeEvents, Parts parts, QObject *parent = nullptr);
    ~Page3VolumeReactions() override;

    QCoro::Task<> handleVolumeMounted(QString volumeURL);
    void handleVolumeUnmounted(const QString &volumeURL);
    // The shown library's links resolved again against the mount table.
    void refreshSymlinkAccessibility();

signals:
    // Markers for tests and views.
    void volumeHandled(const QString &volumeURL);
    void symlinkAccessibilityRefreshed();

private:
    Parts m_parts;
    TaskSlot m_symlinkAccessibilityTask;
};

} // namespace rc
