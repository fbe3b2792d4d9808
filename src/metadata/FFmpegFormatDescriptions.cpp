#include "metadata/FFmpegFormatDescriptions.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

namespace rc {

namespace {

// The codec decides the name; the container's four-character code is taken
// only where the names tell codes apart (hvc1 / hev1 / dvh1, avc1 / avc3,
// the ProRes flavours): an AVI's "H264" or a Matroska track without a tag
// still reads as H.264.
FourCharCode videoSubtype(const AVCodecParameters &p, bool quickTime)
{
    const FourCharCode tagged = quickTime && p.codec_tag ? fourCharCodeOfTag(p.codec_tag) : 0;
    switch (p.codec_id) {
    case AV_CODEC_ID_H264:
        return tagged ? tagged : fourCharCode("avc1");
    case AV_CODEC_ID_HEVC:
        return tagged ? tagged : fourCharCode("hvc1");
    case AV_CODEC_ID_PRORES:
        if (tagged)
            return tagged;
        switch (p.profile) {
        case FF_PROFILE_PRORES_PROXY: return fourCharCode("apco");
        case FF_PROFILE_PRORES_LT: return fourCharCode("apcs");
        case FF_PROFILE_PRORES_STANDARD: return fourCharCode("apcn");
        case FF_PROFILE_PRORES_HQ: return fourCharCode("apch");
        case FF_PROFILE_PRORES_4444: return fourCharCode("ap4h");
        case FF_PROFILE_PRORES_XQ: return fourCharCode("ap4x");
        default: return fourCharCode("apcn");
        }
    default:
        if (tagged)
            return tagged;
        {
            const AVCodecTag *const tables[] = {avformat_get_mov_video_tags(), nullptr};
            return fourCharCodeOfTag(av_codec_get_tag(tables, p.codec_id));
        }
    }
}

std::optional<QString> primariesName(AVColorPrimaries value)
{
    switch (value) {
    case AVCOL_PRI_BT709: return QString::fromLatin1(primaries::itu709);
    case AVCOL_PRI_BT2020: return QString::fromLatin1(primaries::itu2020);
    case AVCOL_PRI_SMPTE432: return QString::fromLatin1(primaries::p3d65);
    case AVCOL_PRI_SMPTE431: return QString::fromLatin1(primaries::dciP3);
    case AVCOL_PRI_BT470BG: return QStringLiteral("EBU_3213");
    case AVCOL_PRI_SMPTE170M:
    case AVCOL_PRI_SMPTE240M: return QStringLiteral("SMPTE_C");
    case AVCOL_PRI_UNSPECIFIED:
    case AVCOL_PRI_RESERVED:
    case AVCOL_PRI_RESERVED0: return std::nullopt;
    default:
        if (const char *name = av_color_primaries_name(value))
            return QString::fromLatin1(name);
        return std::nullopt;
    }
}

std::optional<QString> transferName(AVColorTransferCharacteristic value)
{
    switch (value) {
    case AVCOL_TRC_ARIB_STD_B67: return QString::fromLatin1(transfer::hlg);
    case AVCOL_TRC_SMPTE2084: return QString::fromLatin1(transfer::pq);
    case AVCOL_TRC_BT709: return QString::fromLatin1(primaries::itu709);
    case AVCOL_TRC_UNSPECIFIED:
    case AVCOL_TRC_RESERVED:
    case AVCOL_TRC_RESERVED0: return std::nullopt;
    default:
        if (const char *name = av_color_transfer_name(value))
            return QString::fromLatin1(name);
        return std::nullopt;
    }
}

std::optional<qint64> bitsPerComponent(const AVCodecParameters &p, const LeadingPackets &leading)
{
    if (p.bits_per_raw_sample > 0)
        return p.bits_per_raw_sample;
    if (leading.bitsPerComponent)
        return *leading.bitsPerComponent;
    const int format = p.format >= 0 ? p.format : leading.pixelFormat.value_or(AV_PIX_FMT_NONE);
    if (const AVPixFmtDescriptor *pixel = av_pix_fmt_desc_get(AVPixelFormat(format)); pixel && pixel->nb_components > 0)
        return pixel->comp[0].depth;
    return std::nullopt;
}

void putFieldOrder(const AVCodecParameters &p, const LeadingPackets &leading, VideoFormatExtensions &ext)
{
    // The container's "fiel" atom first, as FFmpeg reads its details (TT 1,
    // BB 6, TB 9, BT 14); else what the first picture says.
    const int order = p.field_order != AV_FIELD_UNKNOWN ? int(p.field_order) : leading.fieldOrder.value_or(AV_FIELD_UNKNOWN);
    switch (order) {
    case AV_FIELD_PROGRESSIVE: ext.fieldCount = 1; break;
    case AV_FIELD_TT: ext.fieldCount = 2; ext.fieldDetail = QString::fromLatin1(fieldDetail::temporalTopFirst); break;
    case AV_FIELD_BB: ext.fieldCount = 2; ext.fieldDetail = QString::fromLatin1(fieldDetail::temporalBottomFirst); break;
    case AV_FIELD_TB: ext.fieldCount = 2; ext.fieldDetail = QString::fromLatin1(fieldDetail::spatialFirstLineEarly); break;
    case AV_FIELD_BT: ext.fieldCount = 2; ext.fieldDetail = QString::fromLatin1(fieldDetail::spatialFirstLineLate); break;
    default: break;
    }
}

bool isPcm(AVCodecID id)
{
    const AVCodecDescriptor *descriptor = avcodec_descriptor_get(id);
    return descriptor && QByteArrayView(descriptor->name).startsWith("pcm_");
}

} // namespace

FourCharCode fourCharCodeOfTag(quint32 tag)
{
    return ((tag & 0xffu) << 24) | (((tag >> 8) & 0xffu) << 16) | (((tag >> 16) & 0xffu) << 8) | (tag >> 24);
}

VideoFormatDescription videoFormatDescription(const AVCodecParameters &p, bool quickTimeSampleDescription,
                                              const LeadingPackets &leading)
{
    VideoFormatDescription description;
    description.mediaSubtype = videoSubtype(p, quickTimeSampleDescription);
    if (description.mediaSubtype == 0)
        description.nameWithoutSubtype = QString::fromLatin1(avcodec_get_name(p.codec_id));
    VideoFormatExtensions ext;
    ext.bitsPerComponent = bitsPerComponent(p, leading);
    ext.colorPrimaries = primariesName(p.color_primaries);
    ext.transferFunction = transferName(p.color_trc);
    putFieldOrder(p, leading, ext);
    description.extensions = ext;
    return description;
}

AudioFormatDescription audioFormatDescription(const AVCodecParameters &p)
{
    AudioFormatDescription description;
    switch (p.codec_id) {
    case AV_CODEC_ID_AAC: description.mediaSubtype = fourCharCode("aac "); break;
    case AV_CODEC_ID_MP3: description.mediaSubtype = fourCharCode(".mp3"); break;
    case AV_CODEC_ID_AC3: description.mediaSubtype = fourCharCode("ac-3"); break;
    case AV_CODEC_ID_EAC3: description.mediaSubtype = fourCharCode("ec-3"); break;
    case AV_CODEC_ID_ALAC: description.mediaSubtype = fourCharCode("alac"); break;
    case AV_CODEC_ID_FLAC: description.mediaSubtype = fourCharCode("flac"); break;
    default:
        if (isPcm(p.codec_id))
            description.mediaSubtype = fourCharCode("lpcm");
        else if (p.codec_tag)
            description.mediaSubtype = fourCharCodeOfTag(p.codec_tag);
        break;
    }
    AudioStreamDescription stream;
    stream.sampleRate = p.sample_rate;
    stream.channelsPerFrame = p.ch_layout.nb_channels;
    // Compressed formats state no bits per channel, as on the Mac.
    if (isPcm(p.codec_id))
        stream.bitsPerChannel = p.bits_per_coded_sample > 0 ? p.bits_per_coded_sample : av_get_bits_per_sample(p.codec_id);
    description.stream = stream;
    return description;
}

} // namespace rc
