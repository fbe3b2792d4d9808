#include "model/MediaMetadata.h"

namespace rc {

const QString *MediaMetadata::errorMessage() const
{
    const auto *e = std::get_if<Error>(&m_value);
    return e ? &e->message : nullptr;
}

QJsonValue MediaMetadata::toJson() const
{
    json::ObjectWriter w;
    switch (kind()) {
    case Case::video:
        return w.put("type", QStringLiteral("video")).put("videoData", *videoData());
    case Case::image:
        return w.put("type", QStringLiteral("image")).put("imageData", *imageData());
    case Case::audio:
        return w.put("type", QStringLiteral("audio")).put("audioData", *audioData());
    case Case::error:
        return w.put("type", QStringLiteral("error")).put("errorMessage", *errorMessage());
    case Case::loading:
    case Case::none:
        break;
    }
    return w.put("type", QStringLiteral("none"));
}

json::Decoded<MediaMetadata> MediaMetadata::fromJson(const QJsonValue &value, const QString &path)
{
    json::ObjectReader r(value, path);
    const QString type = r.required<QString>("type");
    if (!r.ok())
        return std::unexpected(r.error());
    // Exact texts only; anything else ("loading", "Video", "") is `none`, and
    // only the payload member of the named type is looked at.
    if (type == QLatin1String("video")) {
        auto data = r.required<VideoMetadata>("videoData");
        return r.finish(MediaMetadata::video(std::move(data)));
    }
    if (type == QLatin1String("image")) {
        auto data = r.required<ImageMetadata>("imageData");
        return r.finish(MediaMetadata::image(std::move(data)));
    }
    if (type == QLatin1String("audio")) {
        auto data = r.required<AudioMetadata>("audioData");
        return r.finish(MediaMetadata::audio(std::move(data)));
    }
    if (type == QLatin1String("error")) {
        auto message = r.required<QString>("errorMessage");
        return r.finish(MediaMetadata::error(std::move(message)));
    }
    return MediaMetadata::none();
}

} // namespace rc
