#include "crossindex/CrossStoreRowBuilding.h"

#include "core/BookmarkResolution.h"
#include "core/VolumePaths.h"

#include <QFileInfo>

namespace rc {

namespace {

// Only what other parts already cached: a key missing now appears with a
// later sync, once the cache has it.
std::optional<QString> cachedKey(const QString &path)
{
    return PathCacheQueue::shared().sync([&] { return knownVolumeKey(path); });
}

void appendFiles(const QList<MediaFile> &files, QList<MediaAssetInput> &inputs)
{
    for (const MediaFile &file : files)
        inputs.append(makeMediaAssetInput(file));
}

void appendSubfolders(const QList<MediaSubfolder> &subfolders, QList<MediaAssetInput> &inputs)
{
    for (const MediaSubfolder &subfolder : subfolders) {
        appendFiles(subfolder.files, inputs);
        appendSubfolders(subfolder.subfolders, inputs);
    }
}

} // namespace

QString makeRefStableID(const QString &libraryPath, const FCPMediaFile &file)
{
    const QChar bar = QLatin1Char('|');
    QString text;
    if (file.isMissingReference) {
        text = libraryPath + bar + QStringLiteral("missing") + bar + file.missing().missingReferenceMediaIdentifier.value_or(QString())
               + bar + QString::number(file.missing().missingReferenceMetadataID.value_or(-1)) + bar
               + file.missing().missingReferenceExpectedRelativePath.value_or(QString()) + bar
               + file.missing().missingReferenceEventDatabasePath.value_or(QString());
    } else if (file.isSymlink) {
        text = libraryPath + QStringLiteral("|sym|") + file.url + bar + file.symlinkTarget.value_or(QString());
    } else {
        text = libraryPath + QStringLiteral("|orig|") + file.url;
    }
    return sha256Hex(text);
}

LibraryAssetRefRow makeLibraryAssetRefRow(const QString &libraryPath, const FCPMediaFile &file)
{
    LibraryAssetRefRow row;
    row.id = makeRefStableID(libraryPath, file);
    row.role = file.isMissingReference ? QStringLiteral("missingRef")
               : file.isSymlink        ? QStringLiteral("symlink")
                                       : QStringLiteral("original");
    row.absPath = file.url;
    row.symlinkTarget = file.symlinkTarget;
    row.missingMediaID = file.missing().missingReferenceMediaIdentifier;
    row.missingMetadataID = file.missing().missingReferenceMetadataID;
    row.missingExpectedRelativePath = file.missing().missingReferenceExpectedRelativePath;
    row.missingEventDatabasePath = file.missing().missingReferenceEventDatabasePath;
    row.fileName = file.name;
    row.sizeBytes = file.sizeBytes;
    row.mediaType = mediaKindName(file.mediaType);
    if (file.symlinkTarget)
        row.targetStableKey = cachedKey(*file.symlinkTarget);
    return row;
}

QList<LibraryAssetRefRow> libraryAssetRefRows(const QString &libraryPath, const StoredLibraryData &record)
{
    const QList<FCPMediaFile> originals = record.originalFiles.value_or(QList<FCPMediaFile>());
    const QList<FCPMediaFile> links = record.symbolicLinkFiles.value_or(QList<FCPMediaFile>());
    QList<LibraryAssetRefRow> rows;
    rows.reserve(originals.size() + links.size());
    for (const FCPMediaFile &file : originals)
        rows.append(makeLibraryAssetRefRow(libraryPath, file));
    for (const FCPMediaFile &file : links)
        rows.append(makeLibraryAssetRefRow(libraryPath, file));
    return rows;
}

MediaAssetInput makeMediaAssetInput(const MediaFile &file)
{
    MediaAssetInput input;
    input.absPath = file.url;
    input.relativePathFromRoot = file.relativePath;
    input.stableKey = cachedKey(file.url);
    if (input.stableKey) {
        const qsizetype colon = input.stableKey->indexOf(QLatin1Char(':'));
        if (colon >= 0)
            input.volumeName = input.stableKey->left(colon);
    }
    input.fileName = file.name;
    input.sizeBytes = file.sizeBytes;
    input.mediaType = mediaKindName(file.mediaType);
    return input;
}

QList<MediaAssetInput> mediaAssetInputs(const MediaFolder &folder)
{
    QList<MediaAssetInput> inputs;
    appendFiles(folder.files, inputs);
    appendSubfolders(folder.subfolders, inputs);
    return inputs;
}

QString libraryNameForPath(const QString &libraryPath)
{
    return QFileInfo(libraryPath).completeBaseName();
}

} // namespace rc
