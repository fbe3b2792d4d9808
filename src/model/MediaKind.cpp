#include "model/MediaKind.h"

#include "core/MediaExtensions.h"

namespace rc {

std::optional<MediaKind> mediaKindForExtension(const QString &extension)
{
    const QString ext = extension.toLower();
    if (videoExtensions().contains(ext))
        return MediaKind::video;
    if (audioExtensions().contains(ext))
        return MediaKind::audio;
    if (imageExtensions().contains(ext))
        return MediaKind::image;
    return std::nullopt;
}

QString mediaKindName(MediaKind kind)
{
    switch (kind) {
    case MediaKind::video: return QStringLiteral("video");
    case MediaKind::audio: return QStringLiteral("audio");
    case MediaKind::image: return QStringLiteral("image");
    }
    return {};
}

std::optional<MediaKind> mediaKindFromName(const QString &name)
{
    for (MediaKind k : {MediaKind::video, MediaKind::audio, MediaKind::image})
        if (mediaKindName(k) == name)
            return k;
    return std::nullopt;
}

} // namespace rc
