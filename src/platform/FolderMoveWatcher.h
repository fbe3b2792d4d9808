#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QSocketNotifier;

namespace rc::platform {

// Watches a few folders, one level deep (no recursion), on inotify: any
// change inside a watched folder or to the folder itself is told, and an
// entry renamed within or between watched folders is told as one move, its
// two halves paired by the kernel's rename cookie. inotify watches hold no
// descriptor of the folders, so a watched volume can still be unmounted.
// Lives on the thread that created it (which needs an event loop).
class FolderMoveWatcher : public QObject
{
    Q_OBJECT
public:
    explicit FolderMoveWatcher(QObject *parent = nullptr);
    ~FolderMoveWatcher() override;
    Q_DISABLE_COPY(FolderMoveWatcher)

    // Replaces the watched set; folders that cannot be watched are left out.
    // False when inotify cannot be used at all.
    bool watch(const QStringList &folders);
    void stop();

signals:
    void changed();
    void moved(const QString &from, const QString &to);

private:
    void readEvents();

    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QHash<int, QString> m_folderByWatch;
    QHash<quint32, QString> m_movedFrom; // cookie -> path, until its other half comes
};

} // namespace rc::platform
