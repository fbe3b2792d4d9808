#include "usage/GlobalFileUsageStorageManager.h"

#include "core/JsonPullReader.h"
#include "core/JsonStreamCodec.h"
#include "core/Log.h"
#include "core/ParallelMap.h"
#include "usage/BackgroundWork.h"
#include "storage/StorageFacade.h"
#include "core/StoreFile.h"

#include <QPointer>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

#include <memory>

namespace rc {
namespace {

const QString kGlobalFileUsageStorageManagerTag = QStringLiteral("[GlobalFileUsageStorageManager] ");

// Below this many bytes of paths one thread reads them as fast as several.
constexpr qsizetype kParallelPathBytes = 256 * 1024;

// The used paths' array, as found by one pass over its bytes: where it
// begins and ends, and element boundaries (commas outside strings) about
// evenly spaced, so that its strings can be decoded side by side.
struct PathArray {
    qsizetype begin = 0; // the '['
    qsizetype end = 0;   // one past the ']'
    QList<std::pair<qsizetype, qsizetype>> pieces; // element texts, commas between them left out
};

// Nothing when the array holds anything but strings, or is broken: the
// ordinary reader then reads the whole text and names what is wrong.
std::optional<PathArray> findPathArray(QByteArrayView bytes, qsizetype open, int pieceCount)
{
    const char *data = bytes.data();
    const qsizetype n = bytes.size();
    while (open < n && (data[open] == ' ' || data[open] == '\n' || data[open] == '\r' || data[open] == '\t'))
        ++open;
    if (open >= n || data[open] != '[')
        return std::nullopt;
    PathArray out;
    out.begin = open;
    const qsizetype step = std::max<qsizetype>(1, (n - open) / std::max(1, pieceCount));
    qsizetype pieceStart = open + 1;
    bool inString = false;
    for (qsizetype i = open + 1; i < n; ++i) {
        const char c = data[i];
        if (inString) {
            if (c == '\\')
                ++i; // the escaped character cannot end the string
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case ',':
            if (i - pieceStart >= step) {
                out.pieces.append({pieceStart, i});
                pieceStart = i + 1;
            }
            break;
        case ']':
            out.pieces.append({pieceStart, i});
            out.end = i + 1;
            return out;
        case ' ':
        case '\n':
        case '\r':
        case '\t':
            break;
        default:
            return std::nullopt; // not a string: a nested value or a number
        }
    }
    return std::nullopt;
}

// The strings of one piece ("a","b",... without brackets).
std::optional<QStringList> readPathPiece(QByteArrayView bytes, std::pair<qsizetype, qsizetype> piece)
{
    QStringList paths;
    paths.reserve((piece.second - piece.first) / 48 + 1);
    const char *p = bytes.data() + piece.first;
    const char *end = bytes.data() + piece.second;
    const auto skipSpace = [&] {
        while (p != end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t'))
            ++p;
    };
    skipSpace();
    while (p != end) {
        json::PullReader in(p, end);
        QString path;
        if (!in.readString(path))
            return std::nullopt;
        paths.append(std::move(path));
        p = in.position();
        skipSpace();
        if (p == end)
            break;
        if (*p != ',')
            return std::nullopt;
        ++p;
        skipSpace();
    }
    return paths;
}

// A million paths decoded by several threads: the rest of the snapshot is
// read as ever (with the array left empty), the paths piece by piece side by
// side. Nothing whenever the text is not of the plain written form.
std::optional<StoredGlobalFileUsage> readSnapshotInParallel(const QByteArray &bytes)
{
    json::PullReader in(bytes);
    bool first = true;
    QByteArrayView key;
    if (!in.beginObject())
        return std::nullopt;
    qsizetype open = -1;
    while (in.nextMember(first, key)) {
        if (key == QByteArrayView("usedFilePaths")) {
            if (in.peek() != json::PullReader::Kind::Array)
                return std::nullopt;
            open = in.offset();
            break;
        }
        in.skipValue();
        if (in.syntaxError())
            return std::nullopt;
    }
    if (open < 0)
        return std::nullopt;
    const int threads = std::max(1, QThreadPool::globalInstance()->maxThreadCount());
    const std::optional<PathArray> array = findPathArray(bytes, open, threads);
    if (!array || array->end - array->begin < kParallelPathBytes)
        return std::nullopt;

    QByteArray rest;
    rest.reserve(bytes.size() - (array->end - array->begin) + 2);
    rest.append(bytes.constData(), array->begin);
    rest.append("[]");
    rest.append(bytes.constData() + array->end, bytes.size() - array->end);
    auto snapshot = json::decodeStreamed<StoredGlobalFileUsage>(rest);
    if (!snapshot)
        return std::nullopt;

    // The calling thread takes part, so this is safe on a pool thread too.
    const QList<std::optional<QStringList>> pieces = parallelMapped(
        array->pieces, [&bytes](const std::pair<qsizetype, qsizetype> &piece) { return readPathPiece(bytes, piece); });
    qsizetype total = 0;
    for (const std::optional<QStringList> &piece : pieces) {
        if (!piece)
            return std::nullopt;
        total += piece->size();
    }
    QSet<QString> paths;
    paths.reserve(total);
    for (const std::optional<QStringList> &piece : pieces)
        for (const QString &path : *piece)
            paths.insert(path);
    snapshot->usedFilePaths = std::move(paths);
    return std::move(*snapshot);
}

} // namespace

GlobalFileUsageStorageManager &GlobalFileUsageStorageManager::shared()
{
    static GlobalFileUsageStorageManager instance;
    return instance;
}

GlobalFileUsageStorageManager::GlobalFileUsageStorageManager(QObject *parent)
    : QObject(parent),
      m_writer(storageFileURL(QString::fromLatin1(kStorageFileName)), QStringLiteral("GlobalFileUsageStorage"),
               QStringLiteral("❌ ") + kGlobalFileUsageStorageManagerTag + QStringLiteral("저장소 파일 저장 실패: "))
{
}

GlobalFileUsageStorageManager::~GlobalFileUsageStorageManager()
{
    m_writer.waitForIdle();
}

std::expected<StoredGlobalFileUsage, QString> GlobalFileUsageStorageManager::readSnapshot(const QString &path)
{
    // No existence check first: a missing file is one more failed read.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::unexpected(file.errorString());
    if (std::optional<StoredGlobalFileUsage> fast = readSnapshotInParallel(bytes))
        return std::move(*fast);
    // The stream reader takes a million paths without building a tree; the
    // tree path decides (and names the fault) whenever it declines.
    auto decoded = json::decodeStreamed<StoredGlobalFileUsage>(bytes);
    if (!decoded)
        return std::unexpected(decoded.error().toString());
    return std::move(*decoded);
}

QCoro::Task<std::optional<StoredGlobalFileUsage>> GlobalFileUsageStorageManager::loadAsync()
{
    if (m_memoryStorage) {
        logLine(QStringLiteral("⚡️ ") + kGlobalFileUsageStorageManagerTag + QStringLiteral("메모리 저장소 히트 (async)"));
        // as_const: QCoro 0.8 moves from a non-const lvalue given to
        // co_return, which would empty the memory copy.
        co_return std::as_const(m_memoryStorage);
    }
    const QString path = m_writer.path();
    const quint64 generation = m_saveGeneration;
    QPointer<GlobalFileUsageStorageManager> self(this);
    QFuture<std::optional<StoredGlobalFileUsage>> reading = QtConcurrent::run([path] {
        auto snapshot = readSnapshot(path);
        if (!snapshot) {
            logLine(QStringLiteral("⚠️ ") + kGlobalFileUsageStorageManagerTag + QStringLiteral("저장소 파일 로드 실패 (async): ") + snapshot.error());
            return std::optional<StoredGlobalFileUsage>();
        }
        logLine(QStringLiteral("📁 ") + kGlobalFileUsageStorageManagerTag + QStringLiteral("파일 저장소 히트 (async)"));
        return std::optional<StoredGlobalFileUsage>(std::move(*snapshot));
    });
    std::optional<StoredGlobalFileUsage> loaded = co_await reading;
    co_await nextTurn();
    if (!self)
        co_return loaded;
    // A save made while the file was read is newer than the file.
    if (m_saveGeneration != generation)
        co_return std::as_const(m_memoryStorage);
    if (loaded)
        m_memoryStorage = loaded;
    co_return loaded;
}

void GlobalFileUsageStorageManager::save(const StoredGlobalFileUsage &snapshot)
{
    if (m_factoryResetInProgress)
        return;
    m_memoryStorage = snapshot;
    ++m_saveGeneration;
    // The writer checks the process-wide reset flag when the write runs and
    // then writes nothing and says nothing; a failure is logged with the
    // failure line above.
    auto size = std::make_shared<qsizetype>(0);
    QFuture<bool> written = m_writer.writeAsync([snapshot, size]() -> std::expected<QByteArray, QString> {
        auto bytes = json::encodeStreamed(snapshot, snapshot.usedFilePaths.size() * 96);
        if (!bytes)
            return std::unexpected(bytes.error().toString());
        *size = bytes->size();
        return std::move(*bytes);
    });
    written.then([size](bool done) {
        if (done)
            logLine(QStringLiteral("💾 ") + kGlobalFileUsageStorageManagerTag + QStringLiteral("저장소 파일 저장 완료: ") +
                    QString::number(*size / 1024) + QStringLiteral(" KB"));
    });
}

void GlobalFileUsageStorageManager::deleteStorage()
{
    m_memoryStorage.reset();
    ++m_saveGeneration; // a load under way must not bring the old file back
    removeStorageFile();
    logLine(QStringLiteral("🗑️ ") + kGlobalFileUsageStorageManagerTag + QStringLiteral("저장소 삭제 완료"));
}

void GlobalFileUsageStorageManager::removeStorageFile()
{
    // In order with the writes already asked for; a missing file is no fault.
    m_writer.removeNow();
}

void GlobalFileUsageStorageManager::prepareForFactoryReset()
{
    m_factoryResetInProgress = true;
    m_memoryStorage.reset();
}

} // namespace rc
