#pragma once

#include "crossindex/FileDuplicationView.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace rc {

class Page2RegisteredFolders;
class Page2Selection;

// The duplicates of a selected folder's files. The batch analysis stores a
// folder's result without them (only a single file's analysis finds
// copies), while the duplicate tracker knows every place each file was
// seen: the folder's files are looked up there off the GUI thread, and what
// comes back joins the shown result while that folder is still the one
// selected and the lookup the last one asked. A QObject of the GUI thread.
class Page2Duplicates : public QObject
{
    Q_OBJECT
public:
    // The duplicate tracker's places of each file's identity, keyed by file
    // id text; called off the GUI thread (empty: a folder shows no
    // duplicates).
    using Lookup = std::function<QHash<QString, QList<FileLocation>>(const QList<FileIdentityEntry> &files)>;

    Page2Duplicates(Lookup duplicateLocations, Page2Selection &selection, Page2RegisteredFolders &registered,
                    QObject *parent = nullptr);
    Q_DISABLE_COPY(Page2Duplicates)

    // Adds the duplicates of the folder's files to the shown result, once
    // they are looked up, while the folder is still the one selected.
    void attachFolderDuplicates(const QString &folderURL);

signals:
    // A folder's lookup has answered (whether or not it still applied).
    void folderDuplicatesLookedUp(const QString &folderURL);

private:
    Lookup m_duplicateLocations;
    Page2Selection &m_selection;
    Page2RegisteredFolders &m_registered;
    quint64 m_duplicatesRevision = 0; // a lookup lands only while it is the last one asked
};

} // namespace rc
