#pragma once

#include "platform/MountTable.h"

#include <QObject>

namespace rc::platform {

// Where the mount table's text comes from: /proc/self/mountinfo for the real
// monitor, a table the test rewrites for the fakes.
class MountTableSource
{
public:
    virtual ~MountTableSource() = default;
    virtual QByteArray readTable() const = 0;
};

// Turns changes of the mount table into mount events. Whoever notices that
// the table changed calls tableChanged() on the monitor's thread; the monitor
// reads the table again, compares it with the last reading and emits one
// event per mount point that came or went. Mount points inside the folder the
// volumes folder links to are given as "<volumes folder>/NAME".
//
// Linux gives no warning before an unmount: by the time the table changes the
// volume is gone, so willUnmount is emitted right before unmounted.
class MountMonitor : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MountMonitor)

public:
    // With an empty `volumesFolder` the process's volumes folder is used, as
    // it is at each change (the link may be made while the program runs).
    explicit MountMonitor(MountTableSource &source, QString volumesFolder = {}, QObject *parent = nullptr);

    // Reads the table, compares and emits, all before it returns. A reading
    // that yields no mount at all is ignored as unreadable.
    void tableChanged();

    QList<MountEntry> currentTable() const { return m_table; }

signals:
    void mounted(const QString &mountPoint);
    void willUnmount(const QString &mountPoint);
    void unmounted(const QString &mountPoint);

private:
    MountTableSource &m_source;
    QString m_volumesFolder;
    QList<MountEntry> m_table;
};

// The process-wide monitor of the real mount table, created on first use,
// living on the application's main thread and fed by a watcher thread.
MountMonitor &systemMountMonitor();

} // namespace rc::platform
