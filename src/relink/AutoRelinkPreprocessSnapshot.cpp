#include "relink/AutoRelinkPreprocessSnapshot.h"

#include "core/PathNormalizer.h"
#include "core/JsonMembers.h"
#include "model/FileSizeFormat.h"
#include "model/VolumeNames.h"
#include "relink/RelinkVolumes.h"

namespace rc {
namespace {

using P = PlaceholderData;
constexpr auto kPlaceholderMembers = json::members<P>(json::required("fileID", &P::fileID),
                                                      json::required("currentTargetPath", &P::currentTargetPath),
                                                      json::required("currentVolumeName", &P::currentVolumeName),
                                                      json::required("resolvedSizeBytes", &P::resolvedSizeBytes),
                                                      json::required("cachedRelativePath", &P::cachedRelativePath),
                                                      json::required("cachedSizeString", &P::cachedSizeString));

using S = AutoRelinkPreprocessSnapshot;
constexpr auto kSnapshotMembers =
    json::members<S>(json::required("placeholders", &S::placeholders),
                     json::required("resolvedSizesByFileID", &S::resolvedSizesByFileID),
                     json::required("snapshotVersion", &S::snapshotVersion),
                     json::required("createdAt", &S::createdAt));

QString uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

QJsonValue PlaceholderData::toJson() const
{
    return json::toJson<kPlaceholderMembers>(*this);
}

json::Decoded<PlaceholderData> PlaceholderData::fromJson(const QJsonValue &value, const QString &path)
{
    return json::fromJson<kPlaceholderMembers>(value, path);
}

QJsonValue AutoRelinkPreprocessSnapshot::toJson() const
{
    return json::toJson<kSnapshotMembers>(*this);
}

json::Decoded<AutoRelinkPreprocessSnapshot> AutoRelinkPreprocessSnapshot::fromJson(const QJsonValue &value,
                                                                                  const QString &path)
{
    return json::fromJson<kSnapshotMembers>(value, path);
}

AutoRelinkPreprocessSnapshot makePreprocessSnapshot(const QList<FCPMediaFile> &files,
                                                    const QHash<QUuid, qint64> &sizes, const QDateTime &now)
{
    AutoRelinkPreprocessSnapshot snapshot;
    snapshot.createdAt = now;
    snapshot.placeholders.reserve(files.size());
    for (const FCPMediaFile &file : files) {
        PlaceholderData row;
        row.fileID = uuidText(file.id);
        // Where the link leads: a relative destination counts from the
        // link's own folder, never from the process's.
        row.currentTargetPath = absoluteLinkDestination(file.symlinkTarget.value_or(QString()), file.url);
        // volumeNameFromPath names the internal disk for "/Volumes//x" too.
        row.currentVolumeName = row.currentTargetPath.isEmpty() ? QString() : volumeNameFromPath(row.currentTargetPath);
        const qint64 mapped = sizes.value(file.id, 0);
        row.resolvedSizeBytes = mapped > 0 ? mapped : (file.sizeBytes > 0 ? file.sizeBytes : 0);
        row.cachedRelativePath = relativeFolderPath(row.currentTargetPath);
        row.cachedSizeString = formatFileSize(row.resolvedSizeBytes, NoSizeText::emptyBelowOne);
        if (row.resolvedSizeBytes > 0)
            snapshot.resolvedSizesByFileID.insert(row.fileID, row.resolvedSizeBytes);
        snapshot.placeholders.append(row);
    }
    return snapshot;
}

} // namespace rc
