#pragma once

#include "relink/AutoRelinkViewState.h"

#include <QList>

namespace rc {

// The all-files distribution bar: one segment per volume (or the library's
// inside, or unknown) that the shown rows use now, with how many would use
// it once the choices prepared in the window are applied, and the rows'
// display states. From the fix-broken rows on the fix-broken tab, from the
// link-status rows on the others.
struct AllFilesDistribution {
    QList<VolumeDistributionItem> items;
    int denominator = 0;
};

AllFilesDistribution allFilesDistribution(const AutoRelinkViewState &state);

} // namespace rc
