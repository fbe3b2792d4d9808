#include "fileops/DestinationPathTracker.h"

#include "core/Debouncer.h"
#include "core/StandardizedPath.h"
#include "platform/FolderMoveWatcher.h"
#include "platform/VolumeInfo.h"

#include <QDir>
#include <QFileInfo>

namespace rc {
namespace {

QString parentOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

} // namespace

DestinationPathTracker::DestinationPathTracker(Clock &clock, QObject *parent)
    : QObject(parent),
      m_recheck(std::make_unique<Debouncer>(std::chrono::milliseconds(500), [this] {
          if (onNeedsRecheck)
              onNeedsRecheck();
      }, clock))
{
}

DestinationPathTracker::~DestinationPathTracker() = default;

void DestinationPathTracker::track(const QUuid &id, const QString &path)
{
    const QString standardized = standardizedPath(path);
    const auto identity = platform::entryIdentity(standardized);
    const auto attributes = platform::entryAttributes(standardized);
    QMutexLocker lock(&m_lock);
    if (!identity || !attributes || !attributes->isDirectory) {
        m_tracked.remove(id);
        return;
    }
    m_tracked.insert(id, Tracked{*identity, standardized});
}

void DestinationPathTracker::untrack(const QUuid &id)
{
    QMutexLocker lock(&m_lock);
    m_tracked.remove(id);
}

void DestinationPathTracker::untrackAll()
{
    QMutexLocker lock(&m_lock);
    m_tracked.clear();
    m_moves.clear();
}

bool DestinationPathTracker::isTracked(const QUuid &id) const
{
    QMutexLocker lock(&m_lock);
    return m_tracked.contains(id);
}

void DestinationPathTracker::noteMove(const QString &from, const QString &to)
{
    QMutexLocker lock(&m_lock);
    m_moves.insert(from, to);
}

DestinationPathTracker::PathCheckResult DestinationPathTracker::checkPath(const QUuid &id)
{
    QMutexLocker lock(&m_lock);
    const auto it = m_tracked.find(id);
    if (it == m_tracked.end())
        return {};
    if (platform::entryIdentity(it->path) == it->identity)
        return {PathCheckResult::Kind::unchanged, {}};

    // Where did it go? The move events first (following a chain of renames),
    // then the old parent's entries.
    QString candidate = it->path;
    for (int hops = 0; hops < 16 && m_moves.contains(candidate); ++hops)
        candidate = m_moves.value(candidate);
    std::optional<QString> found;
    if (candidate != it->path && platform::entryIdentity(candidate) == it->identity)
        found = candidate;
    if (!found) {
        const QString parent = parentOf(it->path);
        const QStringList names = QDir(parent).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString &name : names) {
            const QString sibling = parent == QStringLiteral("/") ? u'/' + name : parent + u'/' + name;
            if (platform::entryIdentity(sibling, false) == it->identity) {
                found = sibling;
                break;
            }
        }
    }
    if (!found) {
        m_tracked.erase(it);
        return {};
    }
    it->path = *found;
    return {PathCheckResult::Kind::renamed, *found};
}

QHash<QUuid, DestinationPathTracker::PathCheckResult> DestinationPathTracker::checkAllPaths()
{
    QList<QUuid> ids;
    {
        QMutexLocker lock(&m_lock);
        ids = m_tracked.keys();
    }
    QHash<QUuid, PathCheckResult> results;
    for (const QUuid &id : ids)
        results.insert(id, checkPath(id));
    return results;
}

QStringList DestinationPathTracker::watchedFolders() const
{
    const QString volumes = platform::volumeInfo().volumesFolder();
    QStringList folders;
    QMutexLocker lock(&m_lock);
    for (const Tracked &tracked : m_tracked) {
        const QString parent = parentOf(tracked.path);
        if (parent != QStringLiteral("/") && parent != volumes && !folders.contains(parent))
            folders.append(parent);
    }
    return folders;
}

void DestinationPathTracker::startMonitoring()
{
    const QStringList folders = watchedFolders();
    if (folders.isEmpty())
        return;
    m_watcher = std::make_unique<platform::FolderMoveWatcher>();
    if (!m_watcher->watch(folders)) {
        m_watcher.reset();
        return;
    }
    connect(m_watcher.get(), &platform::FolderMoveWatcher::moved, this,
            [this](const QString &from, const QString &to) { noteMove(from, to); });
    connect(m_watcher.get(), &platform::FolderMoveWatcher::changed, this, [this] { m_recheck->schedule(); });
}

void DestinationPathTracker::stopMonitoring()
{
    m_recheck->cancel();
    m_watcher.reset();
}

void DestinationPathTracker::restartMonitoring()
{
    stopMonitoring();
    startMonitoring();
}

bool DestinationPathTracker::isMonitoring() const { return m_watcher != nullptr; }

} // namespace rc
