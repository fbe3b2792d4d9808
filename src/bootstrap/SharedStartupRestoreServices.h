#pragma once

#include "bootstrap/StartupRestoreServices.h"
#include "bootstrap/UsageRestoreSteps.h"

namespace rc {

// The restore's calls wired to the process's shared services. The usage
// steps are those of the installed UsageRestoreSteps (none: the do-nothing
// defaults), which the usage subsystem installs before the bootstrap starts.
class SharedStartupRestoreServices final : public StartupRestoreServices
{
public:
    static SharedStartupRestoreServices &shared();

    // Not owned; null goes back to the defaults. Main thread, before the restore.
    void installUsageSteps(UsageRestoreSteps *steps);

    QCoro::Task<> monitoredFoldersBootstrapLoad() override;
    bool monitoredFoldersRestored() const override;

    QCoro::Task<> restoreMediaFoldersLightweight(LightRestoreProgress progress) override;
    QCoro::Task<> restoreMediaFoldersFull() override;
    bool mediaFoldersRestored() const override;
    QList<MediaFolder> mediaFolders() const override;
    QStringList registeredFolderPaths() const override;
    bool structuresLoadedFromDisk() const override;
    void loadStructuresSynchronously() override;
    std::optional<StructureStamp> structureStamp(const QUuid &folderId) const override;

    QCoro::Task<> preloadFolderAnalyses() override;
    QCoro::Task<> preloadLibraries() override;
    QCoro::Task<Libraries> loadLibraries() override;
    QCoro::Task<> loadFileAnalyses() override;
    QCoro::Task<> loadDuplicateFiles() override;
    QCoro::Task<> loadMetadataCache() override;
    std::optional<StoredLibraryData> currentLibraryRecord(const QString &libraryPath) override;
    void saveLibraryRecord(const QString &libraryPath, const StoredLibraryData &record) override;

    bool isLibraryReachable(const QString &libraryPath) const override;
    FCPLibraryAnalyzer::ReclassifiedRecord reclassifySymlinks(const StoredLibraryData &record) const override;

    void prefetchSavedIndex() override;
    QCoro::Task<bool> loadIndexFromDisk(QFuture<QString> expectedSnapshot, QSet<QString> libraryPaths) override;
    QCoro::Task<> buildIndex(Libraries libraries) override;
    QCoro::Task<bool> reconcileSnapshotMeta(QStringList libraryPaths, QStringList folderPaths,
                                            QString librarySnapshot, QString mediaSignature) override;
    void startIdleWorker() override;
    void scheduleMetadataHeal(const QString &reason) override;

    QCoro::Task<> loadUsageCache() override;
    void restoreUsageFromAnalysisCache() override;
    QCoro::Task<> initializeUsage() override;
    QCoro::Task<> loadDuplicationTracker() override;
    QCoro::Task<> removeDuplicateIdentities(QList<FileIdentity> identities) override;

private:
    UsageRestoreSteps &usage() const;

    UsageRestoreSteps *m_usage = nullptr;
};

} // namespace rc
