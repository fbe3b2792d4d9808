#include "model/MediaMetadata.h"

#include "core/JsonTagged.h"

namespace rc {
namespace {

// `loading` is none of the variants: it is written as {"type":"none"}.
constexpr auto kForm = json::tagged<MediaMetadata>(
    "type", "none",
    json::variant("video", "videoData", &MediaMetadata::videoData, &MediaMetadata::video),
    json::variant("image", "imageData", &MediaMetadata::imageData, &MediaMetadata::image),
    json::variant("audio", "audioData", &MediaMetadata::audioData, &MediaMetadata::audio),
    json::variant("error", "errorMessage", &MediaMetadata::errorMessage, &MediaMetadata::error));

} // namespace

const QString *MediaMetadata::errorMessage() const
{
    const auto *e = std::get_if<Error>(&m_value);
    return e ? &e->message : nullptr;
}

QJsonValue MediaMetadata::toJson() const
{
    return json::toJson<kForm>(*this);
}

json::Decoded<MediaMetadata> MediaMetadata::fromJson(const QJsonValue &value, const QString &path)
{
    return json::fromJson<kForm>(value, path);
}

void MediaMetadata::writeJson(json::StreamWriter &out) const
{
    json::writeJson<kForm>(out, *this);
}

bool MediaMetadata::readJson(json::PullReader &in, MediaMetadata &out)
{
    return json::readJson<kForm>(in, out);
}

} // namespace rc
