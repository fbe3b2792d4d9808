#pragma once

// What the per-file stores share about keys: a file's record lives under its
// volume key ("Media:Clips/a.mov", which survives the volume being mounted
// elsewhere) or, when no key can be made, under its absolute path. Records of
// format version 1 were kept under other keys and are moved on load.

#include "core/Log.h"
#include "core/VolumePaths.h"

#include <QHash>
#include <QString>

#include <optional>

namespace rc {

struct VolumeFields {
    std::optional<QString> volumeName;
    std::optional<QString> relativePath;
};

// The volume name of the file and its path below the volume root (absent
// when no root is known).
VolumeFields volumeFieldsOf(const QString &filePath);

// makeVolumeKey, else the path itself.
QString volumeKeyOrPath(const QString &filePath);

// Moves records below version 2 to the volume key of their file path,
// upgrading them to version 2 with fresh volume fields; a record whose volume
// name or root cannot be had now stays under its old key as it is (a later
// load tries again). Newer records keep their keys. When two entries land on
// one key the one visited later wins; both count. Logs `donePrefix` + the
// count + "개 항목" when anything moved.
template<typename R>
QHash<QString, R> migrateToVolumeKeys(const QHash<QString, R> &records, const QString &donePrefix)
{
    QHash<QString, R> out;
    out.reserve(records.size());
    qsizetype migrated = 0;
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        const R &record = it.value();
        if (record.version >= R::kCurrentVersion) {
            out.insert(it.key(), record);
            continue;
        }
        const std::optional<QString> name = cachedVolumeName(record.filePath);
        const std::optional<QString> root = volumeRootURL(record.filePath);
        if (!name || !root) {
            out.insert(it.key(), record);
            continue;
        }
        const QString relative = volumeRelativePath(record.filePath, *root);
        R upgraded = record;
        upgraded.version = R::kCurrentVersion;
        upgraded.volumeName = *name;
        upgraded.relativePath = relative;
        out.insert(*name + u':' + relative, std::move(upgraded));
        ++migrated;
    }
    if (migrated > 0)
        logLine(donePrefix + QString::number(migrated) + QStringLiteral("개 항목"));
    return out;
}

// Whether the migration moved any key: the same number of entries, all of
// them under keys the file already had, means it did not.
template<typename R>
bool keysChanged(const QHash<QString, R> &decoded, const QHash<QString, R> &migrated)
{
    if (decoded.size() != migrated.size())
        return true;
    for (auto it = migrated.cbegin(); it != migrated.cend(); ++it)
        if (!decoded.contains(it.key()))
            return true;
    return false;
}

} // namespace rc
