#pragma once

#include "relink/AutoRelinkPreprocessSnapshot.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QUuid>

namespace rc {

// The light rows of a library as the link-status tab shows them before its
// full rows exist: per file its target, volume, size (the mapped size when
// at least 1, else its own when above 0), folder below the volume and size
// text. Pure; any thread.
AutoRelinkPreprocessSnapshot buildPreprocessSnapshot(const QList<FCPMediaFile> &files, const QHash<QUuid, qint64> &sizes,
                                                     const QDateTime &now = QDateTime::currentDateTimeUtc());

} // namespace rc
