#pragma once

#include "managemedia/LocationText.h"
#include "relink/AutoRelinkViewState.h"

#include <QList>

namespace rc::managemedia {

struct LocationRowText {
    QList<LocationText> locations;
    QString placeLine; // link rows: "→ volume/relative"
    QString sizeLine;  // link rows: the size label's text
};
LocationRowText makeLocationRowText(const LinkStatusEntry &entry);

} // namespace rc::managemedia
