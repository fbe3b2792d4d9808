#pragma once

#include "storage/StoredLibraryData.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace rc {

class CrossAnalysisService;
class MediaFilePlacement;
class MediaFolderEventBus;

// What follows a library record once it is saved, whoever saved it (an
// analysis, a relink, an externalize, a transfer): the files that became
// part of the library join the media folders' trees and the duplicate
// tracker, the cross-library index takes the record, the analyses of the
// folders whose use by the library changed are made again, and page 2
// hears of every folder that changed. "Records follow every move" rests
// on each of these steps running once for each record, in this order, so
// they are written here alone. Main thread.
class LibraryRecordFollowUp
{
public:
    struct Services {
        CrossAnalysisService &crossAnalysis;
        MediaFilePlacement &placement;
        MediaFolderEventBus &page2Events;
    };

    explicit LibraryRecordFollowUp(Services services);
    LibraryRecordFollowUp(const LibraryRecordFollowUp &) = delete;
    LibraryRecordFollowUp &operator=(const LibraryRecordFollowUp &) = delete;

    // After the library's record became `record` (from `previous`), with
    // `addedFiles` new places of its files and `removedFiles` places they
    // left. Runs to its end once started: the record is already on the
    // disk, and an index or a folder left behind would say its files are
    // unused. Answers the media folders it changed or reanalysed, sorted.
    QCoro::Task<QStringList> follow(QString libraryURL, StoredLibraryData record,
                                    std::optional<StoredLibraryData> previous, QStringList addedFiles = {},
                                    QStringList removedFiles = {});

private:
    Services m_services;
};

} // namespace rc
