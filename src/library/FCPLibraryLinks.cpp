#include "library/FCPLibraryLinks.h"

#include "core/MediaExtensions.h"
#include "core/PathNormalizer.h"
#include "model/LinkIdentityKeys.h"
#include "model/FileSizeFormat.h"
#include "platform/SymbolicLink.h"

#include <QCollator>
#include <QFileInfo>

#include <algorithm>

namespace rc::FCPLibraryAnalyzer {
namespace {

ExtensionClass classOf(MediaKind kind)
{
    switch (kind) {
    case MediaKind::video:
        return ExtensionClass::video;
    case MediaKind::audio:
        return ExtensionClass::audio;
    case MediaKind::image:
        return ExtensionClass::image;
    }
    return ExtensionClass::other;
}

QString pathKey(const FCPMediaFile &file) { return resolveSymlinkDestinationPath(file.url).toLower(); }

QString nameKey(const FCPMediaFile &file, const QString &pathKeyText)
{
    QString name = file.name;
    name.replace(PathNormalizer::copySuffixPattern(), QString());
    return pathKeyText + u'|' + name.toLower();
}

} // namespace

const QSet<QString> &smallLinkExtensions()
{
    static const QSet<QString> extensions{
        QStringLiteral("mov"),  QStringLiteral("mp4"),  QStringLiteral("m4v"),    QStringLiteral("mxf"),
        QStringLiteral("avi"),  QStringLiteral("mkv"),  QStringLiteral("webm"),   QStringLiteral("prores"),
        QStringLiteral("r3d"),  QStringLiteral("braw"), QStringLiteral("arw"),    QStringLiteral("mp3"),
        QStringLiteral("wav"),  QStringLiteral("aiff"), QStringLiteral("aif"),    QStringLiteral("m4a"),
        QStringLiteral("aac"),  QStringLiteral("flac"), QStringLiteral("ogg"),    QStringLiteral("wma"),
        QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),    QStringLiteral("heic"),
        QStringLiteral("tiff"), QStringLiteral("tif"),  QStringLiteral("gif"),    QStringLiteral("bmp"),
        QStringLiteral("raw"),  QStringLiteral("cr2"),  QStringLiteral("nef"),    QStringLiteral("dng"),
    };
    return extensions;
}

bool isSmallLinkCandidate(const FCPMediaFile &original)
{
    return original.sizeBytes >= 1 && original.sizeBytes <= kSmallLinkMaxBytes
           && smallLinkExtensions().contains(lowerCaseExtension(original.url));
}

bool passesSmallLinkTest(const FCPMediaFile &original)
{
    // The cheap tests first: only a small file with a media extension costs an lstat.
    return isSmallLinkCandidate(original) && platform::isSymbolicLink(original.url);
}

FCPMediaFile rewrittenAsLink(const FCPMediaFile &original)
{
    FCPMediaFile link;
    link.id = original.id;
    link.url = original.url;
    link.name = original.name;
    link.mediaType = original.mediaType;
    link.size = QStringLiteral("?");
    link.sizeBytes = -1;
    link.isSymlink = true;
    link.symlinkTarget = platform::symbolicLinkDestination(original.url);
    return link;
}

ReclassifiedRecord reclassifySymlinks(const StoredLibraryData &record)
{
    const QList<FCPMediaFile> originals = record.originalFiles.value_or(QList<FCPMediaFile>{});
    QList<FCPMediaFile> links = record.symbolicLinkFiles.value_or(QList<FCPMediaFile>{});

    ReclassifiedRecord result{record, {}};
    QList<FCPMediaFile> kept;
    kept.reserve(originals.size());
    for (const FCPMediaFile &file : originals) {
        if (!passesSmallLinkTest(file)) {
            kept.append(file);
            continue;
        }
        links.append(rewrittenAsLink(file));
        result.staleIdentities.append(FileIdentity{file.name, file.sizeBytes});
    }
    result.record.version = 9;
    result.record.enrichmentVersion = 6;
    result.record.originalFiles = kept;
    result.record.symbolicLinkFiles = links;
    return result;
}

FCPMediaFile refreshedSymlinkAttributes(const FCPMediaFile &file)
{
    if (file.sizeBytes != -1 || !file.isSymlink || !file.symlinkTarget)
        return file;
    const QString destination = resolveSymlinkDestinationPath(*file.symlinkTarget, file.url);
    const QFileInfo info(destination);
    // A folder (or anything else without a file size) leaves the record as it was.
    if (!info.exists() || !info.isFile())
        return file;

    FCPMediaFile refreshed = file;
    refreshed.sizeBytes = info.size();
    refreshed.size = formatFileSize(info.size(), NoSizeText::zeroKBAtZero);
    const QDateTime modified = info.lastModified();
    if (modified.isValid())
        refreshed.modificationDate = modified.toUTC();
    const QDateTime born = info.birthTime();
    if (born.isValid())
        refreshed.creationDate = born.toUTC();
    return refreshed;
}

QList<FCPMediaFile> refreshFileAttributes(const QList<FCPMediaFile> &files)
{
    QList<FCPMediaFile> refreshed;
    refreshed.reserve(files.size());
    for (const FCPMediaFile &file : files)
        refreshed.append(refreshedSymlinkAttributes(file));
    return refreshed;
}

qint64 refreshFileExistence(const QList<FCPMediaFile> &files)
{
    qint64 present = 0;
    for (const FCPMediaFile &file : files) {
        if (file.isMissingReference) {
            if (QFileInfo::exists(file.url))
                ++present;
            continue;
        }
        if (!file.isSymlink || !file.symlinkTarget)
            continue;
        const QString destination = resolveSymlinkDestinationPath(*file.symlinkTarget, file.url);
        if (!QFileInfo::exists(destination))
            continue;
        const QString extension = lowerCaseExtension(destination);
        if (!extension.isEmpty() && PathNormalizer::classifyExtension(extension) == classOf(file.mediaType))
            ++present;
    }
    return present;
}

QList<FCPMediaFile> reconcileFileIdentities(const QList<FCPMediaFile> &current, const QList<FCPMediaFile> &previous)
{
    if (previous.isEmpty())
        return current;

    QSet<QString> paths, primaries, fallbacks, names;
    QList<FCPMediaFile> result;
    result.reserve(current.size() + previous.size());
    for (const FCPMediaFile &file : current) {
        const QString path = pathKey(file);
        names.insert(nameKey(file, path));
        if (!file.isMissingReference) {
            const LinkIdentityKeys keys = LinkIdentityKeys::make(file, file.sizeBytes);
            paths.insert(path);
            if (keys.primaryKey)
                primaries.insert(*keys.primaryKey);
            fallbacks.insert(keys.fallbackKey);
        }
        result.append(file);
    }

    for (const FCPMediaFile &file : previous) {
        const QString path = pathKey(file);
        const QString name = nameKey(file, path);
        const LinkIdentityKeys keys = LinkIdentityKeys::make(file, file.sizeBytes);
        if ((keys.primaryKey && primaries.contains(*keys.primaryKey)) || paths.contains(path)
            || fallbacks.contains(keys.fallbackKey) || names.contains(name))
            continue;
        result.append(file);
        names.insert(name);
        paths.insert(path);
        if (keys.primaryKey)
            primaries.insert(*keys.primaryKey);
        fallbacks.insert(keys.fallbackKey);
    }

    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(result.begin(), result.end(), [&collator](const FCPMediaFile &a, const FCPMediaFile &b) {
        return collator.compare(a.name, b.name) < 0;
    });
    return result;
}

} // namespace rc::FCPLibraryAnalyzer
