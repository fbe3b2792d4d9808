#include "mediafolders/FolderStructureFiles.h"

#include "core/Log.h"
#include "core/JsonStreamWriter.h"
#include "mediafolders/RecordEncoder.h"
#include "storage/StoreFile.h"

#include <QDir>
#include <QtConcurrent/QtConcurrentMap>
#include <QFile>

namespace rc::structurefiles {
namespace {

template<typename T>
std::expected<T, QString> decodeBytes(const QByteArray &bytes)
{
    auto decoded = json::sharedJSONDecoder().decode<T>(bytes);
    if (!decoded)
        return std::unexpected(decoded.error().toString());
    return std::move(*decoded);
}

template<typename T>
std::expected<void, QString> writeValue(const QString &path, const T &value)
{
    auto bytes = encodeRecord(value);
    if (!bytes)
        return std::unexpected(bytes.error());
    return writeFileAtomically(path, *bytes);
}

} // namespace

QString structureFileName(const QUuid &folderId)
{
    return json::uuidText(folderId) + QStringLiteral(".json");
}

std::expected<std::optional<CachedMediaFolderStructure>, QString> readStructure(const QString &path)
{
    auto content = readStoreFile(path);
    if (!content)
        return std::unexpected(content.error());
    if (!content->exists)
        return std::optional<CachedMediaFolderStructure>();
    auto structure = decodeBytes<CachedMediaFolderStructure>(content->bytes);
    if (!structure)
        return std::unexpected(structure.error());
    return std::optional<CachedMediaFolderStructure>(std::move(*structure));
}

std::expected<QList<QUuid>, QString> readIndexIds(const QString &path)
{
    auto content = readStoreFile(path);
    if (!content)
        return std::unexpected(content.error());
    if (!content->exists)
        return QList<QUuid>();
    auto entries = decodeBytes<QList<FolderStructureIndexEntry>>(content->bytes);
    if (!entries)
        return std::unexpected(entries.error());
    QList<QUuid> ids;
    ids.reserve(entries->size());
    for (const FolderStructureIndexEntry &entry : std::as_const(*entries))
        ids.append(entry.folderId);
    return ids;
}

std::expected<std::optional<QList<CachedMediaFolderStructure>>, QString> readLegacy(const QString &path)
{
    auto content = readStoreFile(path);
    if (!content)
        return std::unexpected(content.error());
    if (!content->exists)
        return std::optional<QList<CachedMediaFolderStructure>>();
    auto structures = decodeBytes<QList<CachedMediaFolderStructure>>(content->bytes);
    if (!structures)
        return std::unexpected(structures.error());
    return std::optional<QList<CachedMediaFolderStructure>>(std::move(*structures));
}

std::optional<QByteArray> encodeStructure(const CachedMediaFolderStructure &structure)
{
    // Streamed, and the top-level subfolders side by side: the tree form of
    // a 340,000-file structure took seconds, one stream writer still two.
    // The structure is written with no subfolders, and their texts go where
    // its empty list stands: the first `"subfolders":[]`, which no string
    // value before it can hold (quotes in values are escaped).
    CachedMediaFolderStructure shell = structure;
    shell.subfolders.clear();
    QByteArray bytes;
    {
        json::StreamWriter writer(bytes);
        shell.writeJson(writer);
        if (writer.failed())
            return std::nullopt;
    }
    static const QByteArray emptyList = QByteArrayLiteral("\"subfolders\":[]");
    const qsizetype at = bytes.indexOf(emptyList);
    if (at < 0)
        return std::nullopt;
    const QList<std::optional<QByteArray>> parts = QtConcurrent::blockingMapped(
        structure.subfolders, [](const CachedMediaSubfolder &sub) -> std::optional<QByteArray> {
            QByteArray text;
            json::StreamWriter writer(text);
            sub.writeJson(writer);
            writer.finish();
            if (writer.failed())
                return std::nullopt;
            return text;
        });
    QByteArray joined;
    qsizetype size = 0;
    for (const std::optional<QByteArray> &part : parts) {
        if (!part)
            return std::nullopt;
        size += part->size() + 1;
    }
    joined.reserve(size);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            joined.append(',');
        joined.append(*parts.at(i));
    }
    bytes.insert(at + emptyList.size() - 1, joined);
    return bytes;
}

std::expected<void, QString> writeStructure(const QString &path, const CachedMediaFolderStructure &structure)
{
    const std::optional<QByteArray> bytes = encodeStructure(structure);
    if (!bytes)
        return writeValue(path, structure); // the tree encoder names what cannot be written
    return writeFileAtomically(path, *bytes);
}

std::expected<void, QString> writeIndex(const QString &path, const QList<FolderStructureIndexEntry> &entries)
{
    return writeValue(path, entries);
}

QList<CachedMediaFolderStructure> migrateLegacy(const QString &legacyPath, const QString &directory,
                                                const QString &indexPath)
{
    const auto fail = [](const QString &error) {
        logLine(QStringLiteral("❌ [MediaFolderStructureStorageManager] 마이그레이션 실패: ") + error);
        return QList<CachedMediaFolderStructure>();
    };
    auto legacy = readLegacy(legacyPath);
    if (!legacy)
        return fail(legacy.error());
    if (!*legacy)
        return {};
    const QList<CachedMediaFolderStructure> &structures = **legacy;
    QDir().mkpath(directory); // a failure shows in the writes below
    QList<FolderStructureIndexEntry> entries;
    entries.reserve(structures.size());
    for (const CachedMediaFolderStructure &structure : structures) {
        if (auto written = writeStructure(directory + u'/' + structureFileName(structure.folderId), structure);
            !written)
            return fail(written.error());
        entries.append(FolderStructureIndexEntry::of(structure.folderId, structure));
    }
    if (auto written = writeIndex(indexPath, entries); !written)
        return fail(written.error());
    QFile legacyFile(legacyPath);
    if (!legacyFile.remove())
        return fail(legacyFile.errorString());
    logLine(QStringLiteral("✅ [MediaFolderStructureStorageManager] 레거시 → 분할 저장소 마이그레이션 완료: ")
            + QString::number(structures.size()) + QStringLiteral("개"));
    return structures;
}

} // namespace rc::structurefiles
