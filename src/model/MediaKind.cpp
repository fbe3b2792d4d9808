#include "model/MediaKind.h"

#include "core/MediaExtensions.h"

#include <QHash>

#include <array>
#include <utility>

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

std::optional<MediaKind> mediaKindForFileName(QStringView name)
{
    const qsizetype slash = name.lastIndexOf(u'/');
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= slash + 1 || dot == name.size() - 1)
        return std::nullopt;
    const QStringView extension = name.sliced(dot + 1);
    // Every member of the sets is short ASCII. An ASCII extension is
    // lower-cased into a buffer the lookup reads in place; any other goes
    // the general way (a non-ASCII letter may lower-case to an ASCII one).
    constexpr qsizetype kLongest = 8;
    std::array<char16_t, kLongest> lower{};
    if (extension.size() > kLongest)
        return std::nullopt;
    for (qsizetype i = 0; i < extension.size(); ++i) {
        const char16_t c = extension[i].unicode();
        if (c >= 0x80)
            return mediaKindForExtension(extension.toString());
        lower[size_t(i)] = (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c;
    }
    // One lookup instead of one per set, in the sets' order of precedence.
    static const QHash<QString, MediaKind> kinds = [] {
        QHash<QString, MediaKind> byExtension;
        for (const auto &[set, kind] : {std::pair{&imageExtensions(), MediaKind::image},
                                        std::pair{&audioExtensions(), MediaKind::audio},
                                        std::pair{&videoExtensions(), MediaKind::video}})
            for (const QString &extension : *set)
                byExtension.insert(extension, kind); // video over audio over image
        return byExtension;
    }();
    const QString key = QString::fromRawData(reinterpret_cast<const QChar *>(lower.data()), extension.size());
    if (const auto it = kinds.constFind(key); it != kinds.cend())
        return *it;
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
