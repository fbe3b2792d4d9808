#pragma once

#include "platform/MountMonitor.h"

#include <QMutex>

namespace rc::test {

// A mount table whose text the test replaces. Pair it with a MountMonitor
// and call the monitor's tableChanged() as the "changed" trigger:
//
//   FakeMountTable table;
//   platform::MountMonitor monitor(table, "/Volumes");
//   table.addMount(40, "/Volumes/Media");
//   monitor.tableChanged();   // emits mounted("/Volumes/Media")
class FakeMountTable final : public platform::MountTableSource
{
public:
    FakeMountTable();

    void setText(const QByteArray &mountinfo);
    QByteArray text() const;
    // Appends one mountinfo line (blanks escaped the kernel's way).
    void addMount(int id, const QString &mountPoint, const QString &fileSystemType = QStringLiteral("ext4"),
                  const QString &source = QStringLiteral("/dev/sdb1"));
    // Drops every line whose mount point is `mountPoint`.
    void removeMount(const QString &mountPoint);

    static QByteArray mountLine(int id, const QString &mountPoint, const QString &fileSystemType,
                                const QString &source);

    QByteArray readTable() const override { return text(); }

private:
    mutable QMutex m_mutex;
    QByteArray m_text;
};

} // namespace rc::test
