#include "platform/MountMonitor.h"

#include "platform/LinuxVolumeInfo.h"

namespace rc::platform {

MountMonitor::MountMonitor(MountTableSource &source, QString volumesFolder, QObject *parent)
    : QObject(parent)
    , m_source(source)
    , m_volumesFolder(std::move(volumesFolder))
    , m_table(parseMountInfo(source.readTable()))
{
}

void MountMonitor::tableChanged()
{
    QList<MountEntry> table = parseMountInfo(m_source.readTable());
    // A real table always holds "/". A reading with no mount at all is a
    // failed read, and taking it at its word would unmount every volume.
    if (table.isEmpty())
        return;
    const MountTableDiff diff = diffMountTables(m_table, table);
    // The new table is in place before anyone hears of the change, so a
    // subscriber that looks at the monitor sees the state it is told about.
    m_table = std::move(table);
    const MountPointPresenter presenter(m_volumesFolder.isEmpty() ? LinuxVolumeInfo::volumesFolderFromEnvironment()
                                                                  : m_volumesFolder);
    for (const MountEntry &entry : diff.unmounted) {
        const QString mountPoint = presenter.present(entry.mountPoint);
        emit willUnmount(mountPoint);
        emit unmounted(mountPoint);
    }
    for (const MountEntry &entry : diff.mounted)
        emit mounted(presenter.present(entry.mountPoint));
}

} // namespace rc::platform
