#pragma once

#include "model/FCPMediaFile.h"
#include "model/LibraryEmbedRejectReason.h"

#include <QSet>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <optional>

namespace rc::LibraryEmbedValidator {

using RejectReason = LibraryEmbedRejectReason;

// The reason's text in the user's language.
QString localizedMessage(RejectReason reason);

// Where the link points: a relative destination against the link's folder,
// standardized; none without a destination text. Need not exist.
std::optional<QString> resolvedTargetURL(const FCPMediaFile &file);

// Whether the link itself lies below a folder named "Original Media" (exact
// case) inside `libraryPath` (compared component by component, case too).
bool isInOriginalMedia(const FCPMediaFile &file, const QString &libraryPath);

// Whether the library keeps its media outside the bundle (its settings name a
// media root that resolves). Reads the settings off the calling thread.
QCoro::Task<bool> usesExternalMediaStorage(QString libraryPath);

// The first check a dropped file fails, in the queue's order, or none.
// `assignedIds` are the ids already on the page (queued or assigned).
std::optional<RejectReason> rejectReason(const FCPMediaFile &file, const QString &libraryPath,
                                         const QSet<QUuid> &assignedIds);

} // namespace rc::LibraryEmbedValidator
