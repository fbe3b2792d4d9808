#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace rc {

namespace platform {
class MountMonitor;
}

// Republishes the platform's volume notices as three signals carrying the
// volume's mount point ("/Volumes/Media"). Mounted and unmounted reach
// subscribers one main-loop turn after the notice; will-unmount reaches them
// at once, inside the notice, so that they let go of files on the volume
// before it leaves (and always before its unmounted signal). Nothing is
// merged or remembered: a subscriber hears only later events.
class VolumeEventService : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VolumeEventService)

public:
    // Observes the real mount table from first use until the process ends.
    static VolumeEventService &shared();

    // Observes `monitor` (a test's fake table) while both live.
    explicit VolumeEventService(platform::MountMonitor &monitor, QObject *parent = nullptr);

    // Which mount points are volumes to the program: with a filter set, a
    // notice for any other mount point (one another program makes under the
    // temporary folder, say) reaches no subscriber. Main thread.
    void setVolumeFilter(std::function<bool(const QString &mountPoint)> isVolume);

    // A mount point is a volume when it lies inside the volumes folder, or
    // when one of the paths the program keeps (registered folders, library
    // folders) lies on it. The root of the file system is never one: it
    // neither comes nor goes.
    static bool isVolumeMountPoint(const QString &mountPoint, const QString &volumesFolder,
                                   const QStringList &keptPaths);

signals:
    void volumeMounted(const QString &mountPoint);
    void volumeUnmounted(const QString &mountPoint);
    void volumeWillUnmount(const QString &mountPoint);

private:
    bool passes(const QString &mountPoint) const;
    void postMounted(const QString &mountPoint);
    void postUnmounted(const QString &mountPoint);
    void sendWillUnmount(const QString &mountPoint);

    std::function<bool(const QString &)> m_isVolume;
};

} // namespace rc
