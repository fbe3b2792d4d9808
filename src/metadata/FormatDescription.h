#pragma once

#include <QString>

#include <optional>

namespace rc {

// A media subtype as a four-character code, the first character in the most
// significant byte ("avc1", "aac ", ".mp3").
using FourCharCode = quint32;

constexpr FourCharCode fourCharCode(const char (&code)[5])
{
    return (FourCharCode(quint8(code[0])) << 24) | (FourCharCode(quint8(code[1])) << 16)
        | (FourCharCode(quint8(code[2])) << 8) | FourCharCode(quint8(code[3]));
}

// The four bytes from the most significant down, each as the character of
// that code point, joined and stripped of surrounding white space.
QString fourCharCodeText(FourCharCode code);

// What the display names are made of: the media subtype of a track's first
// sample description and its extensions, in the terms the media frameworks
// of the Mac use. The readers translate what FFmpeg reports into this form.
struct VideoFormatExtensions {
    std::optional<qint64> bitsPerComponent;
    std::optional<QString> colorPrimaries;      // "ITU_R_709_2", "ITU_R_2020", "P3_D65", "P3_DCI", ...
    std::optional<QString> transferFunction;    // "ITU_R_2100_HLG", "SMPTE_ST_2084_PQ", ...
    std::optional<QString> logTransferFunction; // "AppleLog"
    std::optional<qint64> fieldCount;           // 1 progressive, 2 interlaced
    std::optional<QString> fieldDetail;         // "TemporalTopFirst", "TemporalBottomFirst", ...
};

struct VideoFormatDescription {
    FourCharCode mediaSubtype = 0;
    // The codec's own short name, for a codec that has no four-character code.
    QString nameWithoutSubtype;
    std::optional<VideoFormatExtensions> extensions;
};

struct AudioStreamDescription {
    double sampleRate = 0;
    qint64 channelsPerFrame = 0;
    qint64 bitsPerChannel = 0; // 0 for compressed formats
};

struct AudioFormatDescription {
    FourCharCode mediaSubtype = 0;
    std::optional<AudioStreamDescription> stream;
};

namespace primaries {
inline constexpr char itu709[] = "ITU_R_709_2";
inline constexpr char itu2020[] = "ITU_R_2020";
inline constexpr char p3d65[] = "P3_D65";
inline constexpr char dciP3[] = "P3_DCI";
} // namespace primaries
namespace transfer {
inline constexpr char hlg[] = "ITU_R_2100_HLG";
inline constexpr char pq[] = "SMPTE_ST_2084_PQ";
inline constexpr char appleLog[] = "AppleLog";
} // namespace transfer
namespace fieldDetail {
inline constexpr char temporalTopFirst[] = "TemporalTopFirst";
inline constexpr char temporalBottomFirst[] = "TemporalBottomFirst";
inline constexpr char spatialFirstLineEarly[] = "SpatialFirstLineEarly";
inline constexpr char spatialFirstLineLate[] = "SpatialFirstLineLate";
} // namespace fieldDetail

// The short texts the media information panel shows.
QString videoCodecName(const VideoFormatDescription &description);
std::optional<qint64> videoBitDepth(const VideoFormatDescription &description);
std::optional<QString> colorSpaceName(const VideoFormatDescription &description);
std::optional<QString> hdrFormatName(const VideoFormatDescription &description);
QString scanModeName(const VideoFormatDescription &description);
std::optional<QString> audioCodecName(const AudioFormatDescription &description);

// Rounded to the nearest integer, halves away from zero; nothing when the
// value is not a finite number inside the signed 64-bit range.
std::optional<qint64> roundedToInt64(double value);

} // namespace rc
