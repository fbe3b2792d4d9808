#pragma once

#include "relink/RelinkTypes.h"

#include <QList>
#include <QString>

namespace rc {

// Gives a row the places it keeps after some proved missing or different:
// its current index is found again by `normalizedTarget` (-1 when gone), and
// a choice that no longer names a place falls back to the current place (0
// when that is gone too); an original's falls back to none, so that dropping
// places never chooses an externalize the user did not ask for. The modes
// stay by position.
void keepLocations(LinkStatusEntry &row, QList<FileLocation> kept, const QString &normalizedTarget);

} // namespace rc
