#include "pages/management/views/Page3FolderDrop.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QtConcurrent>

namespace rc::page3 {

void checkDroppedFolders(QObject *context, const QList<QUrl> &urls, std::function<void(QStringList)> onFolders)
{
    QStringList paths;
    for (const QUrl &url : urls)
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    auto *watcher = new QFutureWatcher<QStringList>(context);
    QObject::connect(watcher, &QFutureWatcher<QStringList>::finished, context,
                     [watcher, onFolders = std::move(onFolders)] {
                         const QStringList folders = watcher->result();
                         watcher->deleteLater();
                         onFolders(folders);
                     });
    watcher->setFuture(QtConcurrent::run([paths] {
        QStringList folders;
        for (const QString &path : paths)
            if (QFileInfo(path).isDir())
                folders.append(path);
        return folders;
    }));
}

} // namespace rc::page3
