#pragma once

#include "managemedia/ManageMediaPainting.h"
#include "relink/AutoRelinkViewState.h"

namespace rc::managemedia {

struct LinkStatusRowText {
    Tab1DisplayState state = Tab1DisplayState::healthy;
    QString secondLine;
    bool offline = false;
    QString offlineVolume;
    QString offlineRest;
    QString libraryName;
    QString reveal;
    // What the texts were made from: a row whose inputs did not change keeps them.
    QString madeFromTarget;
    LinkResolutionState madeFromResolution = LinkResolutionState::healthy;
    bool madeFromMissingReference = false;
};
LinkStatusRowText makeLinkStatusRowText(const LinkStatusEntry &entry);

} // namespace rc::managemedia
