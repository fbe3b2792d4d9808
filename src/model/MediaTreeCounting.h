#pragma once

#include "model/MediaFile.h"

#include <utility>

namespace rc {

// One node's four cached counts from its own files plus the counts its
// direct subfolders already hold (they are read as they are, not recounted).
// Shared by MediaFolder and MediaSubfolder, whose count fields have the same
// names.
template<typename Node>
void setCountsFromOwnFilesAndDirectSubfolders(Node &node)
{
    qint64 total = node.files.size();
    qint64 video = 0;
    qint64 audio = 0;
    qint64 image = 0;
    for (const MediaFile &file : std::as_const(node.files)) {
        switch (file.mediaType) {
        case MediaKind::video: ++video; break;
        case MediaKind::audio: ++audio; break;
        case MediaKind::image: ++image; break;
        }
    }
    for (const auto &sub : std::as_const(node.subfolders)) {
        total += sub.cachedTotalFileCount;
        video += sub.cachedVideoCount;
        audio += sub.cachedAudioCount;
        image += sub.cachedImageCount;
    }
    node.cachedTotalFileCount = total;
    node.cachedVideoCount = video;
    node.cachedAudioCount = audio;
    node.cachedImageCount = image;
}

} // namespace rc
