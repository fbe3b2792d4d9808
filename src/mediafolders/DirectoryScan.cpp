#include "mediafolders/DirectoryScan.h"

#include "core/Log.h"
#include "core/ParallelMap.h"

#include <QDir>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace rc {
namespace {

// One folder of the walk whose entries are still being read. Its records
// gather in the builder's scratch lists of its depth.
struct OpenFolder {
    QString path;
    QString name;
    std::optional<QDateTime> modified;
    std::optional<QDateTime> created;
    quint64 device = 0;
    quint64 inode = 0;
    bool failed = false;
};

// A level's records while it is read: kept from folder to folder at that
// depth, so that the records of a folder are made in memory that is already
// the thread's, and land in the tree's memory only once, each in its place
// in tree order and in a list of the folder's own size.
struct LevelScratch {
    std::vector<MediaSubfolder> subfolders;
    std::vector<MediaFile> files;
};

// A thread's scratch lists, lent to one builder at a time and kept for the
// next (the walk of one folder of the top level after another): a builder
// that falls back to a nested scan borrows a second set. Lists that grew
// for a very large folder give their room back.
class LentScratch
{
public:
    LentScratch()
    {
        std::vector<std::unique_ptr<std::vector<LevelScratch>>> &spare = spares();
        if (spare.empty()) {
            m_levels = std::make_unique<std::vector<LevelScratch>>();
        } else {
            m_levels = std::move(spare.back());
            spare.pop_back();
        }
    }
    ~LentScratch()
    {
        constexpr size_t kKeptRecords = 4096;
        for (LevelScratch &level : *m_levels) {
            level.subfolders.clear();
            level.files.clear();
            if (level.files.capacity() > kKeptRecords)
                std::vector<MediaFile>().swap(level.files);
            if (level.subfolders.capacity() > kKeptRecords)
                std::vector<MediaSubfolder>().swap(level.subfolders);
        }
        spares().push_back(std::move(m_levels));
    }
    LentScratch(const LentScratch &) = delete;
    LentScratch &operator=(const LentScratch &) = delete;

    std::vector<LevelScratch> &levels() { return *m_levels; }

private:
    static std::vector<std::unique_ptr<std::vector<LevelScratch>>> &spares()
    {
        thread_local std::vector<std::unique_ptr<std::vector<LevelScratch>>> lists;
        return lists;
    }

    std::unique_ptr<std::vector<LevelScratch>> m_levels;
};

class TreeBuilder
{
public:
    TreeBuilder(const QString &directory, const QString &root, const DirectoryScanControls &controls)
        : m_root(root), m_controls(controls)
    {
        OpenFolder top;
        top.path = directory;
        if (const std::optional<FolderIdentity> identity =
                controls.identity ? controls.identity : folderIdentity(directory)) {
            top.device = identity->device;
            top.inode = identity->inode;
        }
        m_stack.push_back(std::move(top));
        if (m_scratch.empty())
            m_scratch.resize(1);
    }

    platform::WalkAction visit(const platform::DirEntry &entry)
    {
        if (m_controls.token.isCancelled())
            return platform::WalkAction::stop;
        closeFoldersAbove(size_t(entry.depth));
        if (entry.isDirectory())
            return visitDirectory(entry);
        visitFile(entry);
        return count();
    }

    void listingFailed(const QString &path, int error)
    {
        if (m_controls.counter)
            m_controls.counter->addError();
        if (m_controls.changedSince)
            logLine(QStringLiteral("⚠️ 증분 스캔 실패 (Fallback 진행): ") + scanErrorText(error));
        else
            logLine(QStringLiteral("디렉토리 스캔 실패: ") + scanErrorText(error));
        for (auto it = m_stack.rbegin(); it != m_stack.rend(); ++it) {
            if (it->path == path) {
                it->failed = true;
                return;
            }
        }
    }

    ScanResult finish()
    {
        addUncounted();
        closeFoldersAbove(1);
        OpenFolder &top = m_stack.front();
        if (top.failed && m_controls.topListingFailed)
            *m_controls.topListingFailed = true;
        if (top.failed)
            return m_controls.changedSince ? scanDirectory(top.path, m_root) : ScanResult{};
        return takeLevel(0);
    }

private:
    platform::WalkAction visitDirectory(const platform::DirEntry &entry)
    {
        if (m_controls.changedSince && isOlderThanLastScan(entry))
            return platform::WalkAction::skipChildren;
        if (!isScannableDirectory(entry.path, entry.name, false, entry.isPackage))
            return platform::WalkAction::skipChildren;
        for (const OpenFolder &above : m_stack) {
            if (above.inode != 0 && above.inode == entry.inode && above.device == entry.device)
                return platform::WalkAction::skipChildren;
        }
        if (entry.inode != 0 && m_controls.enclosing.contains(FolderIdentity{entry.device, entry.inode}))
            return platform::WalkAction::skipChildren;
        OpenFolder folder;
        folder.path = entry.path;
        folder.name = entry.name;
        folder.modified = dateFromMs(entry.modifiedMs);
        folder.created = dateFromMs(entry.createdMs);
        folder.device = entry.device;
        folder.inode = entry.inode;
        m_stack.push_back(std::move(folder));
        if (m_scratch.size() < m_stack.size())
            m_scratch.resize(m_stack.size());
        return count();
    }

    void visitFile(const platform::DirEntry &entry)
    {
        if (m_controls.changedSince && isOlderThanLastScan(entry))
            return;
        appendMediaFile(m_scratch[m_stack.size() - 1].files, entry, m_root);
    }

    bool isOlderThanLastScan(const platform::DirEntry &entry) const;

    // Entries are added to the shared counter a few dozen at a time: one
    // counter written by every worker for every entry kept its memory moving
    // between their cores.
    static constexpr qint64 kCountedTogether = 64;

    platform::WalkAction count()
    {
        if (!m_controls.counter || ++m_uncounted < kCountedTogether)
            return platform::WalkAction::proceed;
        return addUncounted();
    }

    // Adds the entries not counted yet and reports each thousandth count
    // they pass.
    platform::WalkAction addUncounted()
    {
        const qint64 added = std::exchange(m_uncounted, 0);
        if (!m_controls.counter || added == 0)
            return platform::WalkAction::proceed;
        const qint64 n = m_controls.counter->addEntries(added);
        for (qint64 thousand = (n - added) / 1000 + 1; thousand * 1000 <= n; ++thousand) {
            if (m_controls.token.isCancelled())
                return platform::WalkAction::stop;
            if (m_controls.onThousand)
                m_controls.onThousand(thousand * 1000);
        }
        return platform::WalkAction::proceed;
    }

    // The contents gathered at `depth`, sorted; the scratch is left empty.
    ScanResult takeLevel(size_t depth)
    {
        LevelScratch &scratch = m_scratch[depth];
        ScanResult contents;
        contents.subfolders = takeInTreeOrder(scratch.subfolders);
        contents.files = takeInTreeOrder(scratch.files);
        return contents;
    }

    // Finishes every folder deeper than `depth` (its entries are all read
    // once the walk visits an entry at `depth`) into its parent.
    void closeFoldersAbove(size_t depth)
    {
        while (m_stack.size() > depth) {
            const size_t level = m_stack.size() - 1;
            OpenFolder folder = std::move(m_stack.back());
            m_stack.pop_back();
            ScanResult contents;
            if (folder.failed) {
                m_scratch[level].subfolders.clear();
                m_scratch[level].files.clear();
                if (m_controls.changedSince) {
                    contents = scanDirectory(folder.path, m_root);
                    sortScanResult(contents);
                }
            } else {
                contents = takeLevel(level);
            }
            m_scratch[level - 1].subfolders.push_back(
                makeScannedSubfolder(folder.path, folder.name, folder.modified, folder.created, std::move(contents)));
        }
    }

    const QString m_root;
    const DirectoryScanControls &m_controls;
    std::vector<OpenFolder> m_stack;
    LentScratch m_lent;
    std::vector<LevelScratch> &m_scratch = m_lent.levels(); // one per depth of m_stack, or more
    qint64 m_uncounted = 0;
};

// The shared filter of the walk and the level listing: the stat data the
// rules read, for exactly the entries that need it.
platform::WalkOptions scanWalkOptions()
{
    platform::WalkOptions options;
    options.skipHidden = true;
    options.skipPackageContents = false; // packages are judged by the rules, editor libraries entered
    options.wantStat = true;
    // Only media files and folders need their size and dates; every other
    // file is counted from the listing alone.
    options.statFilter = scanStatMark;
    return options;
}

bool isOlder(const platform::DirEntry &entry, const std::optional<QDateTime> &since)
{
    return since && (!entry.modifiedMs || *entry.modifiedMs < since->toMSecsSinceEpoch());
}

// Without a date an entry counts as from the distant past.
bool TreeBuilder::isOlderThanLastScan(const platform::DirEntry &entry) const
{
    return isOlder(entry, m_controls.changedSince);
}

} // namespace

std::optional<FolderIdentity> folderIdentity(const QString &path)
{
    return platform::entryIdentity(path, false);
}

ListedLevel listFolderLevel(const QString &directory, const QString &root, const DirectoryScanControls &controls)
{
    ListedLevel level;
    level.identity = controls.identity ? controls.identity : folderIdentity(directory);
    const auto isLoop = [&level, &controls](const platform::DirEntry &entry) {
        const FolderIdentity identity{entry.device, entry.inode};
        return entry.inode != 0
               && ((level.identity && *level.identity == identity) || controls.enclosing.contains(identity));
    };
    platform::WalkOptions options = scanWalkOptions();
    options.maxDepth = 1;
    options.onListingError = [&level](const QString &, int error) {
        level.failed = true;
        level.error = error;
    };
    const auto count = [&controls]() {
        if (!controls.counter)
            return platform::WalkAction::proceed;
        const qint64 n = controls.counter->addEntry();
        if (n % 1000 == 0) {
            if (controls.token.isCancelled())
                return platform::WalkAction::stop;
            if (controls.onThousand)
                controls.onThousand(n);
        }
        return platform::WalkAction::proceed;
    };
    const bool opened = platform::walkDirectory(QDir::cleanPath(directory), options, [&](const platform::DirEntry &entry) {
        if (controls.token.isCancelled())
            return platform::WalkAction::stop;
        if (entry.isDirectory()) {
            if (isOlder(entry, controls.changedSince)
                || !isScannableDirectory(entry.path, entry.name, false, entry.isPackage) || isLoop(entry))
                return platform::WalkAction::skipChildren;
            level.pending.append({entry.path, entry.name, dateFromMs(entry.modifiedMs), dateFromMs(entry.createdMs),
                                  FolderIdentity{entry.device, entry.inode}});
            return count();
        }
        if (!isOlder(entry, controls.changedSince)) {
            if (std::optional<MediaFile> file = makeMediaFile(entry, root))
                level.files.append(std::move(*file));
        }
        return count();
    });
    if (!opened) {
        level.failed = true;
        level.error = errno;
    }
    if (level.failed) {
        level.files.clear();
        level.pending.clear();
        if (controls.counter)
            controls.counter->addError();
    }
    return level;
}

QString scanErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

ScanResult walkFolderTree(const QString &directory, const QString &root, const DirectoryScanControls &controls)
{
    QString top = QDir::cleanPath(directory);
    TreeBuilder builder(top, root, controls);
    platform::WalkOptions options = scanWalkOptions();
    // A full walk keeps the path of nearly every entry it stats (its media
    // files and folders); a rescan keeps few of them.
    options.packStatedPaths = !controls.changedSince;
    options.onListingError = [&builder](const QString &path, int error) { builder.listingFailed(path, error); };
    const bool opened =
        platform::walkDirectory(top, options, [&builder](const platform::DirEntry &entry) { return builder.visit(entry); });
    if (!opened) {
        builder.listingFailed(top, errno);
        if (controls.topListingFailed)
            *controls.topListingFailed = true;
        if (controls.changedSince)
            return scanDirectory(top, root);
        return {};
    }
    return builder.finish();
}

namespace {

void sortPendingByName(QList<ListedLevel::Pending> &pending)
{
    QStringList names;
    names.reserve(pending.size());
    for (const ListedLevel::Pending &one : std::as_const(pending))
        names.append(one.name);
    const std::vector<qsizetype> order = nameOrder(names);
    QList<ListedLevel::Pending> sorted;
    sorted.reserve(pending.size());
    for (const qsizetype i : order)
        sorted.append(std::move(pending[i]));
    pending = std::move(sorted);
}

} // namespace

ScanResult walkFolderTreeInParallel(const QString &directory, const QString &root,
                                    const DirectoryScanControls &controls)
{
    const QString top = QDir::cleanPath(directory);
    ListedLevel level = listFolderLevel(top, root, controls);
    if (level.failed && controls.changedSince) {
        // The one-worker walk logs the rescan's own line and falls back to
        // the full scan; the error is counted already.
        DirectoryScanControls again = controls;
        again.counter = nullptr;
        return walkFolderTree(directory, root, again);
    }
    if (level.failed) {
        logLine(QStringLiteral("디렉토리 스캔 실패: ") + scanErrorText(level.error));
        if (controls.topListingFailed)
            *controls.topListingFailed = true;
        return {};
    }
    // Workers of their own: the global pool serves the rest of the
    // application meanwhile. parallelFor's caller is one of the threads.
    static QThreadPool *const pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(folderWalkThreads());
        return p;
    }();
    DirectoryScanControls below = controls;
    below.topListingFailed = nullptr;
    below.identity.reset();
    below.onTopSubfolder = nullptr;
    if (level.identity)
        below.enclosing.append(*level.identity);
    // In tree order, so that the first folders are done first (a writer of
    // the stored form follows the walk in that order); the sort below then
    // finds them in place.
    sortPendingByName(level.pending);
    const auto &onTop = controls.onTopSubfolder;
    const qsizetype count = level.pending.size();
    std::vector<std::optional<MediaSubfolder>> made(static_cast<size_t>(count));
    parallelFor(
        count,
        [&](qsizetype i) {
            const ListedLevel::Pending &pending = level.pending.at(i);
            DirectoryScanControls controls = below;
            if (pending.identity.inode != 0)
                controls.identity = pending.identity;
            MediaSubfolder &subfolder = made[size_t(i)].emplace(makeScannedSubfolder(
                pending.path, pending.name, pending.modified, pending.created, walkFolderTree(pending.path, root, controls)));
            if (onTop)
                onTop(i, count, subfolder);
        },
        pool);
    QList<MediaSubfolder> subfolders;
    subfolders.reserve(count);
    for (std::optional<MediaSubfolder> &subfolder : made)
        subfolders.append(std::move(*subfolder));
    ScanResult result;
    result.files = std::move(level.files);
    result.subfolders = std::move(subfolders);
    sortScanResult(result);
    return result;
}

int folderWalkThreads()
{
    // Few: the walk is disk-bound.
    return std::clamp(QThread::idealThreadCount(), 1, 4);
}

ScanResult scanDirectory(const QString &directory, const QString &root)
{
    return walkFolderTree(directory, root, DirectoryScanControls{});
}

ScanResult incrementalScanWithFallback(const QString &directory, const QString &root, const QDateTime &lastScanDate)
{
    DirectoryScanControls controls;
    controls.changedSince = lastScanDate;
    return walkFolderTree(directory, root, controls);
}

ScanResult incrementalScanSideBySide(const QString &directory, const QString &root, const QDateTime &lastScanDate)
{
    DirectoryScanControls controls;
    controls.changedSince = lastScanDate;
    return walkFolderTreeInParallel(directory, root, controls);
}

} // namespace rc
