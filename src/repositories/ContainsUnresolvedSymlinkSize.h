#pragma once

#include "model/FCPMediaFile.h"

#include <QList>

namespace rc {

// Whether a list shows at least one link whose size is still to be read
// (sizeBytes -1): the libraries page starts its size refresh only then.
bool containsUnresolvedSymlinkSize(const QList<FCPMediaFile> &files);

} // namespace rc
