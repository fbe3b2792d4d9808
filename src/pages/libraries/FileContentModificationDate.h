#pragma once

#include <QDateTime>
#include <QString>

namespace rc {

// The content modification date of a file, in UTC; the distant past
// (invalid) when it cannot be read. Any thread; it reads the disk.
QDateTime fileContentModificationDate(const QString &url);

} // namespace rc
