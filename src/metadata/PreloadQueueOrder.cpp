#include "metadata/PreloadQueueOrder.h"

#include <algorithm>

namespace rc {

QString parentPathText(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return QString();
    if (slash == 0)
        return QStringLiteral("/");
    return path.left(slash);
}

ReorderedQueues reorderQueues(const QString &folderPath, const QList<PreloadFile> &videoAudio,
                              const QList<PreloadFile> &images)
{
    const auto split = [&](const QList<PreloadFile> &queue, QList<PreloadFile> &same, QList<PreloadFile> &others) {
        for (const PreloadFile &file : queue)
            (parentPathText(file.url) == folderPath ? same : others).append(file);
    };
    ReorderedQueues result;
    QList<PreloadFile> sameVideoAudio, otherVideoAudio, sameImages, otherImages;
    split(videoAudio, sameVideoAudio, otherVideoAudio);
    split(images, sameImages, otherImages);
    std::stable_sort(sameVideoAudio.begin(), sameVideoAudio.end(), [](const PreloadFile &a, const PreloadFile &b) {
        if (a.mediaType != b.mediaType)
            return int(a.mediaType) < int(b.mediaType); // video, audio, image
        return a.sizeBytes > b.sizeBytes;
    });
    result.moved = sameVideoAudio.size() + sameImages.size();
    result.videoAudio = sameVideoAudio + otherVideoAudio;
    result.images = sameImages + otherImages;
    return result;
}

} // namespace rc
