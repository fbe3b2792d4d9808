#pragma once

#include "core/JsonDecoded.h"
#include "model/FolderAnalysisResult.h"
#include "model/MediaKind.h"
#include "model/NLEType.h"

#include <QString>

namespace rc {

// One library's use of one file, as the cross-library reverse index holds it.
// Defined down here because the folder analysis store reads the index
// (through ReverseIndexView); the index itself builds and saves these.
struct MediaSourceReference {
    QString libraryPath; // the library's key in the library store
    QString libraryName;
    MatchType matchType = MatchType::original;
    QString fileName;
    qint64 sizeBytes = 0; // 0 or less when the library holds no size
    MediaKind mediaType = MediaKind::video;
    NLEType nleType = NLEType::finalCutPro;

    QJsonValue toJson() const;
    static json::Decoded<MediaSourceReference> fromJson(const QJsonValue &value, const QString &path);
    void writeJson(json::StreamWriter &out) const;
    static bool readJson(json::PullReader &in, MediaSourceReference &out);
};

} // namespace rc
