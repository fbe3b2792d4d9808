#pragma once

#include <QList>
#include <QString>
#include <QUuid>

namespace rc {

// The confirmation sheet before a relocation or move between external
// folders: which libraries link to the files about to move. Identified by id.
struct AffectedLibrariesConfirmData {
    struct AffectedLibrary {
        QString libraryURL;          // the library bundle (absolute path)
        qint64 affectedSymlinkCount = 0;
    };

    QUuid id;
    QUuid destinationId;
    QString destinationName;
    qint64 totalItemCount = 0;       // items resolved as skip are not counted
    QList<AffectedLibrary> affected; // by the libraries' file names, see sortedByLibraryName

    // The sheet's order: ascending by the last path component of each
    // library, in Unicode scalar order of the normalized names.
    static QList<AffectedLibrary> sortedByLibraryName(QList<AffectedLibrary> libraries);
};

} // namespace rc
