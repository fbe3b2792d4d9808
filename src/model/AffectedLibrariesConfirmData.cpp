#include "model/AffectedLibrariesConfirmData.h"

#include "core/UnicodeText.h"

#include <QFileInfo>

#include <algorithm>

namespace rc {

QList<AffectedLibrariesConfirmData::AffectedLibrary>
AffectedLibrariesConfirmData::sortedByLibraryName(QList<AffectedLibrary> libraries)
{
    std::stable_sort(libraries.begin(), libraries.end(), [](const AffectedLibrary &a, const AffectedLibrary &b) {
        return canonicallyLess(QFileInfo(a.libraryURL).fileName(), QFileInfo(b.libraryURL).fileName());
    });
    return libraries;
}

} // namespace rc
