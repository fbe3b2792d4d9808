#include "storage/MediaSourceReference.h"

#include "core/JsonMembers.h"

namespace rc {
namespace {

using R = MediaSourceReference;
constexpr auto kMembers = json::members<R>(json::required("libraryPath", &R::libraryPath),
                                           json::required("libraryName", &R::libraryName),
                                           json::required("matchType", &R::matchType),
                                           json::required("fileName", &R::fileName),
                                           json::required("sizeBytes", &R::sizeBytes),
                                           json::required("mediaType", &R::mediaType),
                                           json::withDefault("nleType", &R::nleType, NLEType::finalCutPro));

} // namespace

QJsonValue MediaSourceReference::toJson() const
{
    return json::toJson<kMembers>(*this);
}

json::Decoded<MediaSourceReference> MediaSourceReference::fromJson(const QJsonValue &value, const QString &path)
{
    return json::fromJson<kMembers>(value, path);
}

void MediaSourceReference::writeJson(json::StreamWriter &out) const
{
    json::writeJson<kMembers>(out, *this);
}

bool MediaSourceReference::readJson(json::PullReader &in, MediaSourceReference &out)
{
    return json::readJson<kMembers>(in, out);
}

} // namespace rc
