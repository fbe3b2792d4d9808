#pragma once

#include "../relink/RelinkTesting.h"

#include "core/NASHostThroughputRegistry.h"
#include "fileops/SymlinkTargetSwap.h"
#include "linkstatus/FileStamps.h"
#include "linkstatus/LinkStatusModel.h"
#include "model/SameFileEquivalenceStore.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/P2RestartProfiler.h"
#include "support/FaultPlan.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QThreadPool>

#include <memory>

namespace rc::test {

// Renames in place (refused over an existing name) and swaps links through
// the guarded swap of the transfer subsystem, so that injected faults reach it.
class GuardedFileOperations final : public RelinkFileOperations
{
public:
    QCoro::Task<RenameOutcome> renameExternalFile(QString path, QString newName, qint64) override
    {
        renames.append({path, newName});
        if (whileRenaming)
            whileRenaming();
        const QString renamed = QFileInfo(path).absolutePath() + u'/' + newName;
        if (QFileInfo::exists(renamed) || !QFile::rename(path, renamed))
            co_return RenameOutcome{false, path};
        co_return RenameOutcome{true, renamed};
    }
    SymlinkSwapOutcome swapSymlinkTarget(const QString &linkPath, const std::optional<QString> &expectedTarget,
                                         const QString &newTarget, const QString &tag) override
    {
        if (!expectedTarget)
            return rc::swapSymlinkTarget(linkPath, newTarget, tag) ? SymlinkSwapOutcome::swapped
                                                                   : SymlinkSwapOutcome::failed;
        return rc::swapSymlinkTargetIfUnchanged(linkPath, *expectedTarget, newTarget, tag);
    }
    bool repointLibrarySymlink(const FCPMediaFile &file, const QString &newTarget) override
    {
        QDir().mkpath(QFileInfo(file.url).absolutePath());
        return QFile::link(newTarget, file.url);
    }
    QList<std::pair<QString, QString>> renames;
    std::function<void()> whileRenaming; // another program's change in the meantime
};

// A manage-media model with its link-status half, on the relink rig's tree.
struct LinkStatusRig {
    RelinkRig relink;
    GuardedFileOperations operations;
    SameFileEquivalenceStore equivalences;
    StampedDigestCache digests;
    NASHostThroughputRegistry throughput;
    P2RestartProfiler profiler{relink.clock};
    FCPLibraryStorageManager libraryStore{relink.clock, profiler};
    QHash<QString, QString> hosts; // path prefix -> network host
    std::unique_ptr<AutoRelinkViewModel> model;
    std::unique_ptr<LinkStatusModel> linkStatus;
    QString library;

    LinkStatusRig()
    {
        AutoRelinkViewModel::Services services{relink.clock, relink.page1, relink.page2, relink.volumeEvents,
                                               relink.preferences, relink.mediaIndex, relink.snapshots, operations,
                                               &relink.knownLocations, nullptr, nullptr, nullptr, {},
                                               [this] { return relink.folders; }, [] { return quint64(1); }, {},
                                               [this](AnalyticsEvent e, QVariantMap p) { relink.events.append({e, p}); },
                                               {}, [] { return 4; }};
        model = std::make_unique<AutoRelinkViewModel>(services);
        LinkStatusModel::Services own{equivalences, digests, throughput, &libraryStore, nullptr,
                                      [this](const QString &path) -> std::optional<QString> {
                                          for (auto it = hosts.cbegin(); it != hosts.cend(); ++it)
                                              if (path.startsWith(it.key()))
                                                  return it.value();
                                          return std::nullopt;
                                      }};
        linkStatus = std::make_unique<LinkStatusModel>(*model, own);
        library = relink.env.root() + "/Lib.fcpbundle";
        model->currentLibraryPath = library;
    }
    // The models' workers read the stores and fakes of this rig: they end
    // before any of them goes.
    ~LinkStatusRig()
    {
        waitForSearchToEnd(*model);
        linkStatus.reset();
        model.reset();
        QThreadPool::globalInstance()->waitForDone();
    }
    LinkStatusRig(const LinkStatusRig &) = delete;
    LinkStatusRig &operator=(const LinkStatusRig &) = delete;

    const AutoRelinkViewState &state() const { return model->state(); }
    QString media() const { return relink.media; }

    // Runs the content verification on the current rows and waits for its end.
    bool verifyContent()
    {
        QSignalSpy done(linkStatus.get(), &LinkStatusModel::contentVerificationFinished);
        linkStatus->startContentVerification(model->linkStatusLoadGeneration());
        return !done.isEmpty() || done.wait(10000); // a run may end before the wait
    }
};

inline FileLocation locationOf(const QString &volume, const QString &path, bool available = true)
{
    FileLocation location;
    location.volumeName = volume;
    location.volumeUUID = volume;
    location.absolutePath = path;
    location.isAvailable = available;
    return location;
}

// A link row of the library pointing at `target`, with its other places.
inline LinkStatusEntry linkEntry(const QString &name, const QString &target, const QList<FileLocation> &others = {},
                                 qint64 size = 0)
{
    LinkStatusEntry row;
    row.id = QUuid::createUuid();
    row.file.id = row.id;
    row.file.name = name;
    row.file.url = "/lib/" + name;
    row.file.isSymlink = true;
    row.file.symlinkTarget = target;
    row.file.sizeBytes = size;
    row.currentTargetPath = target;
    row.currentVolumeName = target.section('/', 2, 2);
    row.allLocations.append(locationOf(row.currentVolumeName, target));
    row.allLocationModes.append(CandidateMatchingMode::exactName);
    for (const FileLocation &other : others) {
        row.allLocations.append(other);
        row.allLocationModes.append(CandidateMatchingMode::exactName);
    }
    row.currentLocationIndex = 0;
    row.selectedLocationIndex = 0;
    row.resolvedSizeBytes = size;
    return row;
}

inline LinkStatusEntry originalEntry(const QString &name, const QString &path, const QList<FileLocation> &copies = {},
                                     qint64 size = 0)
{
    LinkStatusEntry row;
    row.id = QUuid::createUuid();
    row.file.id = row.id;
    row.file.name = name;
    row.file.url = path;
    row.file.sizeBytes = size;
    row.currentTargetPath = path;
    row.isOriginal = true;
    row.allLocations = copies;
    for (qsizetype i = 0; i < copies.size(); ++i)
        row.allLocationModes.append(CandidateMatchingMode::exactName);
    row.resolvedSizeBytes = size;
    return row;
}

// A file with varied content (`seed` changes every byte), `size` bytes.
inline QString writePattern(const QString &path, qint64 size, int seed = 0)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    QByteArray data(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        data[i] = char((i * 31 + seed) & 0xff);
    file.write(data);
    return path;
}

// Sets the file's modification time (what `touch -d` does).
inline bool touchFile(const QString &path, const QDateTime &when)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(when, QFileDevice::FileModificationTime);
}

} // namespace rc::test
