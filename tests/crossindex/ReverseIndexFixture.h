#pragma once

#include "storage/StoredLibraryData.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace rc::test {

// A library file for the reverse-index fixtures: an original at `path`, or a
// link (with `target` when it has one).
struct IndexFile {
    QString path; // original: its location; link: where the link lies
    QString name;
    qint64 sizeBytes = 1000;
    bool isLink = false;
    std::optional<QString> target;
};

inline IndexFile original(const QString &path, qint64 size = 1000)
{
    return {path, path.section(u'/', -1), size, false, std::nullopt};
}

inline IndexFile link(const QString &name, std::optional<QString> target, qint64 size = 1000)
{
    return {QStringLiteral("/lib/link/") + name, name, size, true, std::move(target)};
}

inline StoredLibraryData indexRecord(const QList<IndexFile> &files)
{
    StoredLibraryData record;
    record.info.id = QUuid::createUuid();
    QList<FCPMediaFile> originals, links;
    for (const IndexFile &f : files) {
        FCPMediaFile m;
        m.id = QUuid::createUuid();
        m.url = f.path;
        m.name = f.name;
        m.sizeBytes = f.sizeBytes;
        m.isSymlink = f.isLink;
        m.symlinkTarget = f.target;
        (f.isLink ? links : originals).append(m);
    }
    record.originalFiles = originals;
    record.symbolicLinkFiles = links;
    return record;
}

} // namespace rc::test
