#include "core/MediaExtensions.h"

namespace rc {

const QSet<QString> &videoExtensions()
{
    static const QSet<QString> set{"mov", "mp4", "m4v", "mxf", "avi", "mkv", "webm", "prores", "r3d", "braw", "dv"};
    return set;
}

const QSet<QString> &audioExtensions()
{
    static const QSet<QString> set{"mp3", "wav", "aiff", "aif", "m4a", "aac", "flac", "ogg", "wma", "caf"};
    return set;
}

const QSet<QString> &imageExtensions()
{
    static const QSet<QString> set{"jpg", "jpeg", "png", "heic", "heif", "hif", "tiff", "tif",
                                   "gif", "bmp", "raw", "cr2", "nef", "dng", "arw", "crw",
                                   "cr3", "orf", "raf", "pef", "rw2", "srw", "nrw"};
    return set;
}

const QSet<QString> &mediaExtensions()
{
    static const QSet<QString> set = videoExtensions() + audioExtensions() + imageExtensions();
    return set;
}

QString lowerCaseExtension(QStringView path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot <= slash + 1 || dot == path.size() - 1)
        return {};
    return path.sliced(dot + 1).toString().toLower();
}

} // namespace rc
