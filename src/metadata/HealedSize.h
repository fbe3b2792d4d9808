#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

namespace rc {

// One file record repaired by the self-healing: the path exactly as the
// record that asked for it holds it (a link record's target for a link), the
// listed size (at least 1) and the listed modification date (the time of the
// listing when the file system gives none).
struct HealedSize {
    QString url;
    qint64 sizeBytes = 0;
    QDateTime modDate;

    bool operator==(const HealedSize &) const = default;
};

} // namespace rc
