#include "usage/UsageFolderColours.h"

#include "usage/GlobalFileUsageManager.h"

#include "usage/BackgroundWork.h"

#include "core/Continuation.h"
#include "core/Log.h"

#include <QPointer>


#include <algorithm>

namespace rc {
namespace {

void appendSubfolderPaths(const QList<MediaSubfolder> &subfolders, QStringList &into)
{
    for (const MediaSubfolder &subfolder : subfolders) {
        into.append(subfolder.url);
        appendSubfolderPaths(subfolder.subfolders, into);
    }
}

qsizetype countSubfolders(const QList<MediaSubfolder> &subfolders)
{
    qsizetype n = subfolders.size();
    for (const MediaSubfolder &subfolder : subfolders)
        n += countSubfolders(subfolder.subfolders);
    return n;
}

qsizetype countFolderPaths(const QList<MediaFolder> &folders)
{
    qsizetype n = 0;
    for (const MediaFolder &folder : folders)
        if (folder.resolvedURL)
            n += 1 + countSubfolders(folder.subfolders);
    return n;
}

// A folder is used when some used file lies below it, by its path or by its
// volume key (the same folder under another mount point).
bool folderIsUsed(const QString &folder, const QSet<QString> &usedFolders)
{
    if (usedFolders.contains(folder))
        return true;
    const std::optional<QString> key = cachedVolumeKeyOf(folder);
    return key && usedFolders.contains(*key);
}

struct FolderStates {
    QHash<QString, bool> status;
    QHash<QString, UsageColor> colors;
};

template<typename Paths>
FolderStates statesOf(const Paths &folders, const QSet<QString> &usedFolders)
{
    FolderStates out;
    out.status.reserve(folders.size());
    out.colors.reserve(folders.size());
    for (const QString &folder : folders) {
        const bool used = folderIsUsed(folder, usedFolders);
        out.status.insert(folder, used);
        out.colors.insert(folder, usageColor(used));
    }
    return out;
}

QString seconds(qint64 ms)
{
    return QString::number(double(ms) / 1000.0, 'f', 3);
}

} // namespace

QStringList UsageFolderColours::allFolderPaths(const QList<MediaFolder> &folders)
{
    QStringList paths;
    for (const MediaFolder &folder : folders) {
        if (!folder.resolvedURL)
            continue; // with its whole tree
        paths.append(*folder.resolvedURL);
        appendSubfolderPaths(folder.subfolders, paths);
    }
    return paths;
}

// ---- the full recalculation -------------------------------------------------------------------

void UsageFolderColours::recalculateFolderStatus()
{
    if (!m_state.needsRecalculation)
        return;
    const qsizetype n = countFolderPaths(m_owner.registeredFolders());
    const quint64 generation = ++m_state.recalcGeneration;
    if (m_state.recalcRunning) {
        logLine(QStringLiteral("🔵 [recalculateFolderStatus] 이미 실행 중 — generation %1으로 스킵").arg(generation));
        return;
    }
    if (n >= GlobalFileUsageManager::kLargeFolderCount)
        logLine(QStringLiteral("⚠️ [recalculateFolderStatus] 폴더 개수 매우 많음(%1개) - 백그라운드 전환").arg(n));
    m_state.recalcRunning = true;
    runRecalculation(generation);
}

QCoro::Task<> UsageFolderColours::runRecalculation(quint64 generation)
{
    QPointer<GlobalFileUsageManager> self(&m_owner);
    co_await recalculateFolderStatusAsync();
    if (!self)
        co_return;
    m_state.recalcRunning = false;
    if (std::exchange(m_state.snapshotAfterRecalculation, false))
        m_owner.saveGlobalCache();
    // Requests that came meanwhile were not queued: one more run serves
    // them all, while a recalculation is still due. So does a change of the
    // used folders made while the run worked on its copy (the volume-key
    // forms of new paths, which recolour folders registered under another
    // mount point): without a run of its own it would wait for the next
    // request, which may never come.
    const bool changedMeanwhile = std::exchange(m_state.usedFoldersChangedDuringRecalc, false);
    if ((m_state.recalcGeneration != generation || changedMeanwhile) && m_state.needsRecalculation)
        recalculateFolderStatus();
}

QCoro::Task<> UsageFolderColours::recalculateFolderStatusAsync()
{
    logLine(QStringLiteral("🔵 [recalculateFolderStatusAsync] 시작"));
    Clock &clock = m_owner.m_services.clock;
    const qint64 start = clock.monotonicMs();
    QPointer<GlobalFileUsageManager> self(&m_owner);
    m_owner.taskStarted();
    // Let the caller's turn of the event loop finish first.
    co_await suspendUntilResumed([](Continuation continuation) { continuation.resume(); });
    if (!self)
        co_return;

    const QList<MediaFolder> folders = m_owner.registeredFolders();
    const QSet<QString> used = m_state.usedFolderPaths;
    const QSet<QString> previousUsed = m_state.previousUsedFolderPaths;
    const QSet<QString> previousAll = m_state.previousAllFolderPathSet;
    const bool hasStatus = !m_state.cachedFolderStatus.isEmpty();

    struct Computed {
        bool unchanged = false;
        QSet<QString> allFolders;
        FolderStates states;
    };
    // Twenty thousand folders are walked and coloured on a pool thread; the
    // main thread only swaps the maps in.
    QFuture<Computed> computedRunning = QtConcurrent::run([=] {
        Computed out;
        const QStringList paths = allFolderPaths(folders);
        out.allFolders = QSet<QString>(paths.cbegin(), paths.cend());
        if (hasStatus && used == previousUsed && out.allFolders == previousAll) {
            out.unchanged = true;
            return out;
        }
        out.states = statesOf(paths, used);
        return out;
    });
    Computed computed = co_await computedRunning;
    co_await nextTurn();
    if (!self)
        co_return;

    if (computed.unchanged) {
        if (m_state.usedFolderPaths == used)
            m_state.needsRecalculation = false;
        else
            m_state.usedFoldersChangedDuringRecalc = true;
        logLine(QStringLiteral("⏩ [recalculateFolderStatusAsync] 증분 스킵 (변경 없음), %1초")
                    .arg(seconds(clock.monotonicMs() - start)));
        m_owner.taskEnded();
        co_return;
    }

    // Page 2 paints first: the publication waits while its gate is open, at
    // most a second, looking again every 50 ms at most.
    const qint64 waitStart = clock.monotonicMs();
    while (m_owner.m_services.mediaFoldersActiveUntilMs) {
        const qint64 now = clock.monotonicMs();
        const qint64 left = m_owner.m_services.mediaFoldersActiveUntilMs() - now;
        const qint64 budget = GlobalFileUsageManager::kFirstPaintWaitMs - (now - waitStart);
        if (left <= 0 || budget <= 0)
            break;
        // (No braced list here: GCC 12 cannot keep one in a coroutine frame.)
        const qint64 step = std::min(std::min(qint64(50), left), budget);
        (void)co_await clock.sleep(std::chrono::milliseconds(step));
        if (!self)
            co_return;
    }

    const qsizetype count = computed.states.status.size();
    m_state.cachedFolderStatus = std::move(computed.states.status);
    m_state.folderColors = std::move(computed.states.colors);
    m_owner.incrementCacheVersion();
    m_state.previousUsedFolderPaths = used;
    m_state.previousAllFolderPathSet = std::move(computed.allFolders);
    // A change of the used folders after the copy was taken is not in what
    // was published: the recalculation stays due for it.
    if (m_state.usedFolderPaths == used)
        m_state.needsRecalculation = false;
    else
        m_state.usedFoldersChangedDuringRecalc = true;
    emit m_owner.cachedFolderStatusChanged();
    emit m_owner.folderColorsChanged();
    logLine(QStringLiteral("🟢 [recalculateFolderStatusAsync] 완료: %1개 폴더 색상 업데이트, %2초")
                .arg(count)
                .arg(seconds(clock.monotonicMs() - start)));
    m_owner.taskEnded();
}

// ---- the refresh above given files ---------------------------------------------------------------

void UsageFolderColours::refreshFolderColorsForPaths(const QSet<QString> &paths)
{
    runColorRefresh(paths, m_state.usedFolderPaths);
}

QCoro::Task<> UsageFolderColours::runColorRefresh(QSet<QString> paths, QSet<QString> usedFolders)
{
    QPointer<GlobalFileUsageManager> self(&m_owner);
    m_owner.taskStarted();
    QFuture<FolderStates> statesRunning = QtConcurrent::run([paths, usedFolders] {
        QSet<QString> folders;
        for (const QString &path : paths)
            collectAncestors(path, folders, true);
        return statesOf(folders, usedFolders);
    });
    const FolderStates states = co_await statesRunning;
    co_await nextTurn();
    if (!self)
        co_return;
    for (auto it = states.status.cbegin(); it != states.status.cend(); ++it)
        m_state.cachedFolderStatus.insert(it.key(), it.value());
    for (auto it = states.colors.cbegin(); it != states.colors.cend(); ++it)
        m_state.folderColors.insert(it.key(), it.value());
    m_owner.incrementCacheVersion();
    emit m_owner.cachedFolderStatusChanged();
    emit m_owner.folderColorsChanged();
    m_owner.taskEnded();
}

// ---- the folder query ---------------------------------------------------------------------------

bool UsageFolderColours::isFolderUsed(const QString &folderPath)
{
    if (const auto found = m_state.cachedFolderStatus.constFind(folderPath); found != m_state.cachedFolderStatus.cend())
        return *found;
    if (folderIsUsed(folderPath, m_state.usedFolderPaths))
        return true;
    // The page asks for every row: a pending recalculation is requested at
    // most once per interval.
    const qint64 now = m_owner.m_services.clock.monotonicMs();
    if (m_state.needsRecalculation && (m_state.lastRecalculateMs < 0 || now - m_state.lastRecalculateMs >= GlobalFileUsageManager::kRecalculateIntervalMs)) {
        m_state.lastRecalculateMs = now;
        recalculateFolderStatus();
    }
    return false;
}

} // namespace rc
