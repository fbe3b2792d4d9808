#pragma once

#include "core/JsonEnumTexts.h"

#include <QHashFunctions>
#include <QString>

#include <optional>
#include <string_view>

namespace rc {

// The three kinds of media file. Which kind a file is follows from its
// extension alone (core/MediaExtensions.h).
enum class MediaKind { video, audio, image };

// The kind whose set holds the extension (lower-cased here); nothing when the
// file is not media.
std::optional<MediaKind> mediaKindForExtension(const QString &extension);
// The same for a file name (its lower-cased extension, as
// lowerCaseExtension takes it), without making a string for it: the scans
// ask for every file they list.
std::optional<MediaKind> mediaKindForFileName(QStringView name);
// The same for a file name as the listing gives it (UTF-8), decoded only
// when its extension is not ASCII.
std::optional<MediaKind> mediaKindForUtf8FileName(std::string_view name);
// "video", "audio" or "image" (the form the index database stores).
QString mediaKindName(MediaKind kind);

inline size_t qHash(MediaKind kind, size_t seed = 0) noexcept { return ::qHash(int(kind), seed); }

} // namespace rc

template<>
struct rc::json::EnumCases<rc::MediaKind> {
    static constexpr std::array<std::pair<rc::MediaKind, const char *>, 3> values{
        {{rc::MediaKind::video, "video"}, {rc::MediaKind::audio, "audio"}, {rc::MediaKind::image, "image"}}};
};
