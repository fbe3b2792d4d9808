#pragma once

#include "relink/AutoRelinkViewModel.h"
#include "relink/RelinkSeams.h"

namespace rc {

class FileDuplicationTracker;
class SymlinkSizeLoader;

// The file changes of a repair run, made by the file operations: the
// external rename with its library migration (the duplicate tracker told
// through the installed hooks), the guarded link swap, the link given to a
// missing reference.
class FileOpsRelinkOperations final : public RelinkFileOperations
{
public:
    QCoro::Task<RenameOutcome> renameExternalFile(QString path, QString newName, qint64 sizeBytes) override;
    SymlinkSwapOutcome swapSymlinkTarget(const QString &linkPath, const std::optional<QString> &expectedTarget,
                                         const QString &newTarget, const QString &logTag) override;
    bool repointLibrarySymlink(const FCPMediaFile &file, const QString &newTarget) override;
};

// The places the duplicate tracker remembers.
class TrackerKnownLocations final : public KnownLocationsSource
{
public:
    explicit TrackerKnownLocations(FileDuplicationTracker &tracker) : m_tracker(tracker) {}
    QList<FileLocation> locationsFor(const QString &name, qint64 sizeBytes) override;
    void startInBundlePurgeOnce() override;

private:
    FileDuplicationTracker &m_tracker;
};

// The known sizes (1 byte or more) the link size loader has read of these files.
QHash<QUuid, qint64> loadedLinkSizes(const SymlinkSizeLoader &loader, const QList<QUuid> &ids);

// The services of a manage-media window: the process's own, with the file
// operations, the tracker's places and the link size loader behind the
// relink's seams. Valid once installApplicationServices() has run.
AutoRelinkViewModel::Services applicationRelinkServices();

} // namespace rc
