#pragma once

#include <QList>
#include <QSize>
#include <QString>

#include <utility>

namespace rc::test {

// Writes a small image (JPEG, PNG, ... by the file's extension, through
// QImage) and then the given EXIF tags into it through Exiv2: keys such as
// "Exif.Image.Make", values in Exiv2's text form ("33/1 30/1 0/1" for a GPS
// coordinate, "400" for an ISO speed). Returns false on any failure.
bool writeTaggedImage(const QString &path, QSize size, const QList<std::pair<QString, QString>> &exifTags,
                      bool withAlpha = false);

} // namespace rc::test
