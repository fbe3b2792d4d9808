#pragma once

#include "storage/StoredLibraryData.h"

#include <QDateTime>
#include <QUuid>

namespace rc::test {

// A complete version 9 record of a library at `path`, with `files` original
// media files and as many links, stamped `storedAt`.
inline StoredLibraryData makeLibraryRecord(const QString &path, const QDateTime &storedAt, int files = 1)
{
    StoredLibraryData record;
    record.info.id = QUuid::createUuid();
    record.info.name = path.section(u'/', -1).section(u'.', 0, 0);
    record.info.url = path;
    record.info.totalSize = "1 GB";
    record.info.totalSizeBytes = 1000000000;
    record.info.originalMediaSize = "900 MB";
    record.libraryModificationDate = QDateTime(QDate(2025, 12, 1), QTime(8, 0), Qt::UTC);
    record.storedAt = storedAt;
    QList<FCPMediaFile> originals, links;
    for (int i = 0; i < files; ++i) {
        FCPMediaFile original;
        original.id = QUuid::createUuid();
        original.name = QStringLiteral("C%1.mov").arg(i);
        original.url = path + QStringLiteral("/Day 1/Original Media/") + original.name;
        original.sizeBytes = 1000 + i;
        original.size = "1 KB";
        originals.append(original);
        FCPMediaFile link = original;
        link.id = QUuid::createUuid();
        link.isSymlink = true;
        link.symlinkTarget = QStringLiteral("/Volumes/Media/Footage/") + original.name;
        links.append(link);
    }
    record.originalFiles = originals;
    record.symbolicLinkFiles = links;
    record.validSymlinkCount = files;
    record.resolutionSummary = LinkResolutionSummary{files, 0, 0, 0, 0};
    record.brokenSymlinkIds = QSet<QString>();
    record.enrichmentVersion = 1;
    return record;
}

} // namespace rc::test
