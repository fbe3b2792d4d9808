#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

namespace rc {

// The sheet shown before a move-and-delete embed when other libraries still
// use some of the external files. Identified by id.
struct EmbedDeletionWarning {
    // Used elsewhere and with no surviving copy. Identified by id.
    struct RedItem {
        QUuid id;
        QString fileName;
        QString externalPath;
        QStringList referencingLibraries; // the other libraries' paths
    };
    // Used elsewhere, but a copy survives at replacementLocation. Identified by id.
    struct YellowItem {
        QUuid id;
        QString fileName;
        QString externalPath;
        QStringList referencingLibraries;
        QString replacementLocation;
    };

    QUuid id;
    QString libraryURL;
    QString libraryDisplayName;
    QList<RedItem> red;
    QList<YellowItem> yellow;
};

} // namespace rc
