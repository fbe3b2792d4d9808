#include "appservices/MediaKindThenNameOrder.h"

#include "core/FinderOrder.h"
#include "model/FCPMediaFile.h"
#include "model/FolderAnalysisResult.h"
#include "model/MediaFile.h"

namespace rc {
namespace {

bool kindThenName(MediaKind kindA, const QString &nameA, MediaKind kindB, const QString &nameB)
{
    if (kindA != kindB)
        return int(kindA) < int(kindB);
    return finderCompare(nameA, nameB) < 0;
}

} // namespace

bool MediaKindThenNameOrder::operator()(const MediaFile &a, const MediaFile &b) const
{
    return kindThenName(a.mediaType, a.name, b.mediaType, b.name);
}

bool MediaKindThenNameOrder::operator()(const FCPMediaFile &a, const FCPMediaFile &b) const
{
    return kindThenName(a.mediaType, a.name, b.mediaType, b.name);
}

bool MediaKindThenNameOrder::operator()(const MatchedFile &a, const MatchedFile &b) const
{
    return kindThenName(a.mediaType, a.fileName, b.mediaType, b.fileName);
}

} // namespace rc
