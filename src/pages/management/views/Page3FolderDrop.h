#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>

#include <functional>

class QObject;

namespace rc::page3 {

// Folders dropped from the file manager: only local paths that exist and are
// folders count. The test touches the disk, so it runs off the GUI thread;
// `onFolders` gets the folders in the drop's order on the GUI thread, unless
// `context` went away first. Files, missing paths and other URLs are left out
// without a word.
void checkDroppedFolders(QObject *context, const QList<QUrl> &urls, std::function<void(QStringList)> onFolders);

} // namespace rc::page3
