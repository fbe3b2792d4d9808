#pragma once

// Internal to the video reader: what the first packets of a video file say
// that its headers may not. Included by this folder's sources only.

#include <QtGlobal>

#include <optional>

struct AVStream;

namespace rc {

class MediaInput;

struct LeadingPackets {
    // Of the first video packet: its pixel format and field order (FFmpeg's
    // enumerations), and for ProRes its bits per component.
    std::optional<int> pixelFormat;
    std::optional<int> fieldOrder;
    std::optional<int> bitsPerComponent;
    // The first sample of the timecode track, when it holds 4 bytes or more:
    // its frame number.
    std::optional<quint32> timecodeFrame;
};

// Reads up to the first packet of `video` and of `timecode` (either may be
// null), every other stream discarded, and inspects them without decoding
// where a parser or the frame header says enough (H.264, HEVC, MPEG video,
// ProRes); other codecs decode that one packet. Moves the demuxer on.
LeadingPackets readLeadingPackets(const MediaInput &input, AVStream *video, AVStream *timecode);

} // namespace rc
