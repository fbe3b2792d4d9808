#pragma once

#include "model/AudioMetadata.h"
#include "model/ImageMetadata.h"
#include "model/VideoMetadata.h"

#include <type_traits>
#include <variant>

namespace rc {

// The metadata of one media file: video, image or audio metadata, an
// extraction failure with its message, an extraction under way, or nothing.
// A default-built value is `none`.
class MediaMetadata
{
public:
    enum class Case { video, image, audio, error, loading, none };

    MediaMetadata() = default;

    static MediaMetadata video(VideoMetadata data) { return MediaMetadata(std::move(data)); }
    static MediaMetadata image(ImageMetadata data) { return MediaMetadata(std::move(data)); }
    static MediaMetadata audio(AudioMetadata data) { return MediaMetadata(std::move(data)); }
    static MediaMetadata error(QString message) { return MediaMetadata(Error{std::move(message)}); }
    static MediaMetadata loading() { return MediaMetadata(Loading{}); }
    static MediaMetadata none() { return MediaMetadata(); }

    Case kind() const { return Case(m_value.index()); }

    // The payload of the matching case, or null.
    const VideoMetadata *videoData() const { return std::get_if<VideoMetadata>(&m_value); }
    const ImageMetadata *imageData() const { return std::get_if<ImageMetadata>(&m_value); }
    const AudioMetadata *audioData() const { return std::get_if<AudioMetadata>(&m_value); }
    const QString *errorMessage() const;

    bool operator==(const MediaMetadata &) const = default;

    // `loading` is run-time state only: it is written as {"type":"none"} and
    // so comes back as `none`.
    QJsonValue toJson() const;
    static json::Decoded<MediaMetadata> fromJson(const QJsonValue &value, const QString &path);
    // The same form without a tree (the large store files); `out` is a
    // default-built record.
    void writeJson(json::StreamWriter &out) const;
    static bool readJson(json::PullReader &in, MediaMetadata &out);

private:
    struct Error {
        QString message;
        bool operator==(const Error &) const = default;
    };
    struct Loading {
        bool operator==(const Loading &) const = default;
    };
    struct None {
        bool operator==(const None &) const = default;
    };
    // Alternatives in the order of Case.
    using Value = std::variant<VideoMetadata, ImageMetadata, AudioMetadata, Error, Loading, None>;

    // Only the alternatives: an unconstrained template would make every
    // type look convertible, and clang then finds the constraints of
    // std::expected<MediaMetadata, ...> depend on themselves.
    template<typename T>
        requires(std::is_same_v<T, VideoMetadata> || std::is_same_v<T, ImageMetadata> ||
                 std::is_same_v<T, AudioMetadata> || std::is_same_v<T, Error> || std::is_same_v<T, Loading> ||
                 std::is_same_v<T, None>)
    explicit MediaMetadata(T payload) : m_value(std::move(payload))
    {
    }

    Value m_value{None{}};
};

} // namespace rc
