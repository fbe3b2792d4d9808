#include "core/VolumeEventService.h"

#include "platform/MountMonitor.h"
#include "platform/PathContainment.h"

#include <QCoreApplication>
#include <QThread>

namespace rc {

VolumeEventService &VolumeEventService::shared()
{
    static VolumeEventService service(platform::systemMountMonitor());
    // Callbacks run on the main thread, whoever asked first.
    [[maybe_unused]] static const bool onMainThread = [] {
        QCoreApplication *app = QCoreApplication::instance();
        if (app && service.thread() != app->thread())
            service.moveToThread(app->thread());
        return true;
    }();
    return service;
}

VolumeEventService::VolumeEventService(platform::MountMonitor &monitor, QObject *parent) : QObject(parent)
{
    // `this` as the context: a destroyed service is disconnected, and a
    // notice that arrives on another thread still reaches us on ours.
    connect(&monitor, &platform::MountMonitor::mounted, this, &VolumeEventService::postMounted);
    connect(&monitor, &platform::MountMonitor::unmounted, this, &VolumeEventService::postUnmounted);
    connect(&monitor, &platform::MountMonitor::willUnmount, this, &VolumeEventService::sendWillUnmount);
}

void VolumeEventService::setVolumeFilter(std::function<bool(const QString &)> isVolume)
{
    m_isVolume = std::move(isVolume);
}

bool VolumeEventService::isVolumeMountPoint(const QString &mountPoint, const QString &volumesFolder,
                                            const QStringList &keptPaths)
{
    if (mountPoint.isEmpty() || mountPoint == QLatin1String("/"))
        return false;
    if (!volumesFolder.isEmpty() && mountPoint != volumesFolder && platform::isSameOrInside(mountPoint, volumesFolder))
        return true;
    for (const QString &path : keptPaths)
        if (!path.isEmpty() && platform::isSameOrInside(path, mountPoint))
            return true;
    return false;
}

bool VolumeEventService::passes(const QString &mountPoint) const
{
    return !mountPoint.isEmpty() && (!m_isVolume || m_isVolume(mountPoint));
}

void VolumeEventService::postMounted(const QString &mountPoint)
{
    if (!passes(mountPoint))
        return;
    // The notice returns first; subscribers run on the next turn, in the
    // order the notices came (posted events keep their order).
    QMetaObject::invokeMethod(this, [this, mountPoint] { emit volumeMounted(mountPoint); }, Qt::QueuedConnection);
}

void VolumeEventService::postUnmounted(const QString &mountPoint)
{
    if (!passes(mountPoint))
        return;
    QMetaObject::invokeMethod(this, [this, mountPoint] { emit volumeUnmounted(mountPoint); }, Qt::QueuedConnection);
}

void VolumeEventService::sendWillUnmount(const QString &mountPoint)
{
    if (!passes(mountPoint))
        return;
    emit volumeWillUnmount(mountPoint);
}

} // namespace rc
