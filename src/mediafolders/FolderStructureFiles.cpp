#include "mediafolders/FolderStructureFiles.h"

#include "core/Log.h"
#include "mediafolders/FolderStructurePieces.h"
#include "mediafolders/FolderStructureText.h"
#include "mediafolders/RecordEncoder.h"
#include "core/JsonStreamCodec.h"
#include "core/StoreFile.h"

#include <QDir>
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

std::expected<std::optional<CachedMediaFolderStructure>, QString> readStructure(const QString &path,
                                                                               StoredPieces *stored)
{
    auto content = readStoreFile(path);
    if (!content)
        return std::unexpected(content.error());
    if (!content->exists)
        return std::optional<CachedMediaFolderStructure>();
    // Straight from the text: a tree of the whole file would cost several
    // times the records, and its strings would be copied once more into
    // them.
    auto structure = json::decodeStreamed<CachedMediaFolderStructure>(content->bytes);
    content->bytes = QByteArray(); // the pieces below are read after it
    if (!structure)
        return std::unexpected(structure.error().toString());
    if (auto joined = joinPieces(path, *structure, stored); !joined)
        return std::unexpected(joined.error());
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
    QByteArray bytes;
    const TextOutcome outcome = streamStructureText(structure, [&bytes](const char *data, qsizetype size) {
        bytes.append(data, size);
        return true;
    });
    if (outcome != TextOutcome::complete)
        return std::nullopt;
    return bytes;
}

std::expected<void, QString> writeStructure(const QString &path, const CachedMediaFolderStructure &structure,
                                            StoredPieces *stored, const StoredPieces *ahead)
{
    if (belongsInPieces(structure))
        return writeStructurePieces(path, structure, stored, ahead);
    auto written = writeWholeStructure(path, structure);
    if (written) {
        removeStructurePieces(path); // of an earlier, larger tree: no longer named
        if (stored)
            *stored = {};
    }
    return written;
}

std::expected<void, QString> writeWholeStructure(const QString &path, const CachedMediaFolderStructure &structure)
{
    // Straight into the file as the pieces are made: no buffer of the whole
    // text (a large folder's is a hundred megabytes).
    bool unwritable = false;
    auto written = writeFileAtomically(path, [&](QIODevice &file) -> std::expected<void, QString> {
        const TextOutcome outcome = streamStructureText(structure, [&file](const char *data, qsizetype size) {
            return file.write(data, size) == size;
        });
        if (outcome == TextOutcome::unwritable) {
            unwritable = true;
            return std::unexpected(QStringLiteral("a value cannot be written"));
        }
        if (outcome == TextOutcome::refused)
            return std::unexpected(file.errorString());
        return {};
    });
    if (!written && unwritable)
        return writeValue(path, structure); // the tree encoder names what cannot be written
    return written;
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
