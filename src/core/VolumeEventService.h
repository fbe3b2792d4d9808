#pragma once

#include <QObject>
#include <QString>

namespace rc {

namespace platform {
class MountMonitor;
}

// Republishes the platform's volume notices as three signals carrying the
// volume's mount point ("/Volumes/Media"). Mounted and unmounted reach
// subscribers one main-loop turn after the notice; will-unmount reaches them
// at once, inside the notice, so that they let go of files on the volume
// before it leaves (and always before its unmounted signal). Nothing is
// filtered, merged or remembered: a subscriber hears only later events.
class VolumeEventService : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VolumeEventService)

public:
    // Observes the real mount table from first use until the process ends.
    static VolumeEventService &shared();

    // Observes `monitor` (a test's fake table) while both live.
    explicit VolumeEventService(platform::MountMonitor &monitor, QObject *parent = nullptr);

signals:
    void volumeMounted(const QString &mountPoint);
    void volumeUnmounted(const QString &mountPoint);
    void volumeWillUnmount(const QString &mountPoint);

private:
    void postMounted(const QString &mountPoint);
    void postUnmounted(const QString &mountPoint);
    void sendWillUnmount(const QString &mountPoint);
};

} // namespace rc
