#pragma once

// Folder trees on disk for the scan tests (files of given sizes and dates,
// links, dates set with utimensat) and a text form of a scanned tree that
// leaves out the ids, so that trees of two scans compare as text.

#include "mediafolders/ScanEntryRules.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rc::test {

inline QString writeTreeFile(const QString &root, const QString &relative, qint64 size = 10)
{
    const QString path = root + u'/' + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write(QByteArray(size, 'x'));
    return path;
}

inline QString makeTreeFolder(const QString &root, const QString &relative)
{
    const QString path = root + u'/' + relative;
    QDir().mkpath(path);
    return path;
}

// Sets the modification (and access) time of a file, folder or link itself.
inline void setModified(const QString &path, const QDateTime &when)
{
    timespec times[2];
    times[0].tv_sec = when.toSecsSinceEpoch();
    times[0].tv_nsec = (when.toMSecsSinceEpoch() % 1000) * 1000000;
    times[1] = times[0];
    if (::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) != 0)
        qFatal("utimensat failed for %s", qPrintable(path));
}

// Every entry below `root` (and `root` itself) dated `when`.
inline void setTreeModified(const QString &root, const QDateTime &when)
{
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    QStringList paths;
    while (it.hasNext())
        paths.append(it.next());
    for (const QString &path : paths)
        setModified(path, when);
    setModified(root, when);
}

inline QString dateText(const std::optional<QDateTime> &date)
{
    return date ? date->toUTC().toString(Qt::ISODateWithMs) : QStringLiteral("none");
}

inline void describeFiles(const QList<MediaFile> &files, const QString &indent, QStringList &out)
{
    for (const MediaFile &f : files)
        out.append(indent + QStringLiteral("F %1 | %2 | %3 | %4 | %5 | %6 | %7")
                                .arg(f.url, f.name, f.size, QString::number(f.sizeBytes),
                                     QString::number(int(f.mediaType)), f.relativePath,
                                     dateText(f.modificationDate)));
}

inline void describeSubfolders(const QList<MediaSubfolder> &subs, const QString &indent, QStringList &out)
{
    for (const MediaSubfolder &s : subs) {
        out.append(indent + QStringLiteral("D %1 | %2 | %3 | %4/%5/%6/%7")
                                .arg(s.url, s.name, dateText(s.lastModificationDate),
                                     QString::number(s.cachedTotalFileCount), QString::number(s.cachedVideoCount),
                                     QString::number(s.cachedAudioCount), QString::number(s.cachedImageCount)));
        describeSubfolders(s.subfolders, indent + QStringLiteral("  "), out);
        describeFiles(s.files, indent + QStringLiteral("  "), out);
    }
}

// The tree as lines: ids left out, everything else in.
inline QStringList describeTree(const ScanResult &result)
{
    QStringList out;
    describeSubfolders(result.subfolders, QString(), out);
    describeFiles(result.files, QString(), out);
    return out;
}

// The paths of every media file of the tree.
inline QStringList filePathsOf(const ScanResult &result)
{
    QStringList out;
    std::function<void(const QList<MediaSubfolder> &)> walk = [&](const QList<MediaSubfolder> &subs) {
        for (const MediaSubfolder &s : subs) {
            for (const MediaFile &f : s.files)
                out.append(f.url);
            walk(s.subfolders);
        }
    };
    for (const MediaFile &f : result.files)
        out.append(f.url);
    walk(result.subfolders);
    return out;
}

} // namespace rc::test
