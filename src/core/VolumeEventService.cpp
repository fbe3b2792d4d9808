#include "core/VolumeEventService.h"

#include "platform/MountMonitor.h"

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

void VolumeEventService::postMounted(const QString &mountPoint)
{
    if (mountPoint.isEmpty())
        return;
    // The notice returns first; subscribers run on the next turn, in the
    // order the notices came (posted events keep their order).
    QMetaObject::invokeMethod(this, [this, mountPoint] { emit volumeMounted(mountPoint); }, Qt::QueuedConnection);
}

void VolumeEventService::postUnmounted(const QString &mountPoint)
{
    if (mountPoint.isEmpty())
        return;
    QMetaObject::invokeMethod(this, [this, mountPoint] { emit volumeUnmounted(mountPoint); }, Qt::QueuedConnection);
}

void VolumeEventService::sendWillUnmount(const QString &mountPoint)
{
    if (mountPoint.isEmpty())
        return;
    emit volumeWillUnmount(mountPoint);
}

} // namespace rc
