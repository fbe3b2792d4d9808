#pragma once

// Internal to the metadata readers: FFmpeg's codec parameters in the terms of
// FormatDescription.h. Included by this folder's sources only.

#include "metadata/FormatDescription.h"
#include "metadata/LeadingPackets.h"

struct AVCodecParameters;

namespace rc {

// `quickTimeSampleDescription`: the container is QuickTime / MPEG-4, so the
// stream's codec tag is its sample description's four-character code.
// `leading` fills in what the headers leave open (pixel format, field order).
VideoFormatDescription videoFormatDescription(const AVCodecParameters &parameters, bool quickTimeSampleDescription,
                                              const LeadingPackets &leading = {});
AudioFormatDescription audioFormatDescription(const AVCodecParameters &parameters);

// FFmpeg keeps a tag with its first character in the lowest byte.
FourCharCode fourCharCodeOfTag(quint32 codecTag);

} // namespace rc
