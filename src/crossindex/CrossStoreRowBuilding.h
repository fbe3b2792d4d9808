#pragma once

#include "crossindex/LibraryAssetRefRow.h"
#include "crossindex/MediaAssetInput.h"
#include "model/FCPMediaFile.h"
#include "model/MediaFolder.h"
#include "storage/StoredLibraryData.h"

#include <QList>

namespace rc {

// The id of one library's use of one file: the same file in two libraries,
// or a link whose target changed, gets a new id.
QString makeRefStableID(const QString &libraryPath, const FCPMediaFile &file);

LibraryAssetRefRow makeLibraryAssetRefRow(const QString &libraryPath, const FCPMediaFile &file);
// originalFiles, then symbolicLinkFiles (absent lists count as empty).
QList<LibraryAssetRefRow> libraryAssetRefRows(const QString &libraryPath, const StoredLibraryData &record);

MediaAssetInput makeMediaAssetInput(const MediaFile &file);
// The folder's own files, then each subfolder's files before its children's.
QList<MediaAssetInput> mediaAssetInputs(const MediaFolder &folder);

// "/Volumes/Media/Wedding.fcpbundle" is named "Wedding".
QString libraryNameForPath(const QString &libraryPath);

} // namespace rc
