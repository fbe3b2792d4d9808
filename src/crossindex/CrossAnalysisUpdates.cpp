// CrossAnalysisService: one library's updates and the per-file usage queries.

#include "crossindex/CrossAnalysisService.h"

#include "core/Log.h"
#include "core/UsageKeys.h"
#include "crossindex/ManagementFirstPaintGateView.h"
#include "crossindex/GlobalFileUsageView.h"
#include "crossindex/LibrariesFirstPaintGateView.h"
#include "crossindex/ReverseIndexBuilder.h"
#include "model/FileSizeFormat.h"
#include "model/MediaFolderEventBus.h"
#include "storage/LibraryEventBus.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace rc {
namespace {
constexpr qint64 kFirstPaintCapMs = 1000;
}

QCoro::Task<> CrossAnalysisService::updateIndex(QString libraryPath, StoredLibraryData data)
{
    QElapsedTimer timer;
    timer.start();
    // The library's pairs come from its record alone: they are made while
    // earlier updates still hold the turn. The turn is asked for at once,
    // so updates still apply in the order they were asked for, each to the
    // index the one before left. (Named before it is awaited: GCC 12 and
    // lambda temporaries in co_await.)
    QFuture<LibraryContribution> computing =
        QtConcurrent::run([libraryPath, data] { return ReverseIndexBuilder::contribution(libraryPath, data); });
    const bool granted = co_await m_turn.wait();
    Q_UNUSED(granted);
    const LibraryContribution contribution = co_await computing;
    co_await yieldToManagementFirstPaint(m_clock, kFirstPaintCapMs);
    co_await yieldToLibrariesFirstPaint(m_clock, kFirstPaintCapMs);

    m_index.replaceLibrary(contribution);
    m_indexedLibraryPaths.insert(libraryPath);
    m_hasMeaningfulIndex = !m_index.primaryIndex().isEmpty();
    if (m_hasMeaningfulIndex)
        schedulePersist();
    logLine(QStringLiteral("⚡️ [CrossAnalysis] 인덱스 갱신 (") +
            QString::asprintf("%.2f", double(timer.nsecsElapsed()) / 1e6) + QStringLiteral("ms)"));
    m_turn.signal();
}

void CrossAnalysisService::removeLibraryEntries(const QString &libraryPath)
{
    applySerially([this, libraryPath] { dropLibraryEntries(libraryPath); });
}

void CrossAnalysisService::dropLibraryEntries(const QString &libraryPath)
{
    m_indexedLibraryPaths.remove(libraryPath);
    m_index.removeLibrary(libraryPath); // its name-size keys leave with it
}

QCoro::Task<> CrossAnalysisService::removeLibrary(QString libraryPath, std::optional<StoredLibraryData> oldData)
{
    QPointer<CrossAnalysisService> self(this);
    const bool hadOldData = oldData.has_value();
    const QList<AffectedFolder> affected = co_await updateAffectedFolders(libraryPath, std::nullopt, std::move(oldData));
    if (!self)
        co_return;
    QStringList urls;
    urls.reserve(affected.size());
    for (const AffectedFolder &folder : affected)
        urls.append(folder.folderURL);

    // The removal takes its turn on the index's serial path; from then on
    // nothing suspends, so the usage service and page 2 hear of an index
    // that no longer holds the library.
    const bool granted = co_await m_turn.wait();
    Q_UNUSED(granted);
    if (!self)
        co_return;
    dropLibraryEntries(libraryPath);
    m_turn.signal();
    QMetaObject::invokeMethod(this, [this] { recomputeSnapshotIDAsync(); }, Qt::QueuedConnection);
    if (GlobalFileUsageView *usage = globalFileUsageView())
        usage->refreshFromIndex();
    if (!urls.isEmpty())
        emit MediaFolderEventBus::shared().foldersInvalidated(urls);
    logLine(QStringLiteral("🗑️ [CrossAnalysis] 라이브러리 제거 + invalidation: ") + libraryPath.section(u'/', -1) +
            QStringLiteral(", 영향 폴더 ") + QString::number(urls.size()) + QStringLiteral("개 (oldData=") +
            (hadOldData ? QStringLiteral("provided") : QStringLiteral("nil")) + QStringLiteral(")"));
}

namespace {

// The libraries whose references sit under any of `paths` (by path key; the
// volume-key index is not consulted). Any thread: it only reads the index.
template<typename Paths>
QStringList librariesReferencing(const MediaSourceReferenceIndex &primary, const Paths &paths)
{
    QSet<QString> libraries;
    for (const QString &path : paths) {
        const auto found = primary.constFind(usagePathKey(path));
        if (found == primary.cend())
            continue;
        for (const MediaSourceReference &ref : *found)
            libraries.insert(ref.libraryPath);
    }
    return QStringList(libraries.cbegin(), libraries.cend());
}

} // namespace

void CrossAnalysisService::refreshLibrariesReferencing(const QSet<QString> &changedPaths)
{
    startLocationRefresh(librariesReferencing(m_index.primaryIndex(), changedPaths));
}

QCoro::Task<> CrossAnalysisService::refreshLibrariesReferencingAsync(QStringList changedPaths)
{
    QPointer<CrossAnalysisService> self(this);
    // A scan's 50,000 path keys took the main thread about 20 ms to make and
    // look up. The worker reads the index as it is now (a shared copy, which
    // reading never detaches) and frees the paths with its task.
    QFuture<QStringList> finding =
        QtConcurrent::run([primary = m_index.primaryIndex(), paths = std::move(changedPaths)] {
            return librariesReferencing(primary, paths);
        });
    const QStringList libraries = co_await finding;
    if (self)
        startLocationRefresh(libraries);
}

void CrossAnalysisService::startLocationRefresh(const QStringList &libraries)
{
    if (libraries.isEmpty())
        return;
    QMetaObject::invokeMethod(this, [this, libraries] { refreshStoredLibraryLocations(libraries); },
                              Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        this,
        [libraries] {
            for (const QString &path : libraries)
                emit LibraryEventBus::shared().indexChanged(path);
        },
        Qt::QueuedConnection);
}

QCoro::Task<> CrossAnalysisService::recomputeSnapshotIDAsync()
{
    const Libraries libraries = currentStoredLibraries();
    QFuture<LibrarySnapshotID> computing =
        QtConcurrent::run([libraries] { return LibrarySnapshotID::compute(libraries); });
    const LibrarySnapshotID id = co_await computing;
    setSnapshotID(id);
    logLine(QStringLiteral("📇 [CrossAnalysis] snapshotID 비동기 재계산 완료: ") + id.hash.left(12) +
            QStringLiteral("..."));
}

LibraryMatch CrossAnalysisService::makeLibraryMatch(const QString &libraryPath,
                                                    const QList<MediaSourceReference> &refs,
                                                    const QString &filePath)
{
    LibraryMatch match;
    match.id = QUuid::createUuid();
    match.libraryPath = libraryPath;
    match.libraryName = refs.isEmpty() ? QString() : refs.first().libraryName;
    match.matchedFiles.reserve(refs.size());
    for (const MediaSourceReference &ref : refs)
        match.matchedFiles.append(MatchedFile{QUuid::createUuid(), filePath, ref.fileName, ref.matchType,
                                              ref.sizeBytes, ref.mediaType, formatFileSize(ref.sizeBytes, NoSizeText::emptyBelowOne)});
    return match;
}

FolderAnalysisResult CrossAnalysisService::libraryMatches(const QString &filePath,
                                                          const QList<MediaSourceReference> &refs)
{
    QStringList order; // libraries in the order they first appear
    QHash<QString, QList<MediaSourceReference>> byLibrary;
    for (const MediaSourceReference &ref : refs) {
        auto it = byLibrary.find(ref.libraryPath);
        if (it == byLibrary.end()) {
            order.append(ref.libraryPath);
            it = byLibrary.insert(ref.libraryPath, {});
        }
        it->append(ref);
    }
    FolderAnalysisResult result;
    result.totalFiles = 1;
    for (const QString &library : std::as_const(order))
        result.libraryMatches.append(makeLibraryMatch(library, byLibrary.value(library), filePath));
    result.usedFiles = result.libraryMatches.isEmpty() ? 0 : 1;
    return result;
}

QList<MediaSourceReference> CrossAnalysisService::libraryUsages(const QString &fileName, qint64 sizeBytes) const
{
    const std::optional<QString> key = ReverseIndexBuilder::nameSizeKey(fileName, sizeBytes);
    if (!key)
        return {};
    return m_index.nameSizeIndex().references(*key);
}

} // namespace rc
