#pragma once

#include <QString>

namespace rc {

// The identity key of the duplicate tracker: the name without the editor's
// copy suffix (" (fcp1)" right before the last extension), lower-cased with
// the full Unicode mapping, in NFC, then "_" and the size in decimal.
// "Clip (FCP12).mov" of 1048576 bytes and "clip.mov" of the same size share
// "clip.mov_1048576"; "Clip(fcp1).mov" keeps its suffix.
QString duplicationIdentityKey(const QString &name, qint64 sizeBytes);

// The key older files were written with: no suffix removal.
QString legacyDuplicationKey(const QString &name, qint64 sizeBytes);

// Whether a location lies inside an editor library bundle: ".fcpbundle/"
// anywhere in its path, in any letter case. The bundle's own path is not.
bool isInBundleLocation(const QString &absolutePath);

} // namespace rc
