#pragma once

#include "model/FCPMediaFile.h"

#include <QObject>
#include <QString>

#include <optional>

namespace rc {

class Page2RegisteredFolders;
class Page2Selection;

// Whether the selected folder or file still exists, asked off the GUI
// thread. A path found gone joins the missing paths only while it is still
// the one selected (and not inside an offline folder); one found again
// leaves them. A selected file that is a symbolic link is previewed with
// its target. A QObject of the GUI thread.
class Page2ExistenceChecks : public QObject
{
    Q_OBJECT
public:
    enum class SelectionKind { folder, file };

    Page2ExistenceChecks(Page2Selection &selection, Page2RegisteredFolders &registered, QObject *parent = nullptr);
    Q_DISABLE_COPY(Page2ExistenceChecks)

    void checkExistence(const QString &url, SelectionKind selection);
    // Also reads the link's target of a file found.
    void checkFileExistence(const QString &url, FCPMediaFile provisional);
    void checkSelectionExists(std::optional<QString> fileURL, std::optional<QString> folderURL);
    void markMissingIfStillSelected(const QString &url, SelectionKind selection);

signals:
    // A check has answered (published or dropped).
    void existenceCheckFinished(const QString &path);

private:
    Page2Selection &m_selection;
    Page2RegisteredFolders &m_registered;
};

} // namespace rc
