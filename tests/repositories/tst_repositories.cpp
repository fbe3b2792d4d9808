#include "model/MediaFolderEventBus.h"
#include "repositories/ContainsUnresolvedSymlinkSize.h"
#include "repositories/DefaultMediaFolderRepository.h"

#include <QSignalSpy>
#include <QTest>

using namespace rc;

namespace {

// A registry that only records removals; the bus must hear of one after it.
class RecordingFolders final : public MediaFoldersService
{
public:
    QList<QUuid> removed;
    int busEventsSeenAtRemoval = -1;
    QSignalSpy *busSpy = nullptr;

    QList<MediaFolder> folders() const override { return {}; }
    quint64 stateRevision() const override { return 0; }
    QSet<QUuid> expandedFolderIDs() const override { return {}; }
    QSet<QString> expandedSubfolderPaths() const override { return {}; }
    SubfolderAnalysisSummary subfolderAnalysisSummary() const override { return {}; }
    QList<MediaFolderLightweightState> lightweightStates() const override { return {}; }
    bool isFolderStructureRestored() const override { return true; }
    const QHash<QString, SubfolderAnalysisProgress> &subfolderAnalysisState() const override { return m_states; }
    const QSet<QUuid> &pausedTasks() const override { return m_ids; }
    bool isScanComplete() const override { return true; }
    const QSet<QUuid> &backgroundAnalysisFolderIds() const override { return m_ids; }
    QList<MediaFolder> foldersOnSameVolume(const QUuid &) const override { return {}; }
    bool isHighPriorityUIInteractionInProgress() const override { return false; }
    void beginHighPriorityUIInteraction() override {}
    QCoro::Task<std::expected<MediaFolder, MediaFolderError>> addFolder(QString) override
    {
        co_return std::unexpected(MediaFolderError::alreadyExists);
    }
    QCoro::Task<> restoreFull(FolderRestoreProgress) override { co_return; }
    void applyLocalVolumeFlags(const QHash<QUuid, bool> &) override {}
    void toggleFolderExpanded(const QUuid &) override {}
    void toggleSubfolderExpanded(const QString &) override {}
    bool isFolderTreeExpanded(const QUuid &) const override { return false; }
    bool isSubfolderTreeExpanded(const QUuid &, const QString &) const override { return false; }
    void setFolderTreeExpanded(const QUuid &, bool) override {}
    void setSubfolderTreeExpanded(const QUuid &, const QString &, bool) override {}
    void setNeedsGlobalAnalysis(const QUuid &, std::optional<bool>) override {}
    void setHighPriorityUIInteraction() override {}
    QCoro::Task<std::expected<void, MediaFolderError>> refreshFolder(QUuid) override
    {
        co_return std::expected<void, MediaFolderError>();
    }
    void removeFolder(const QUuid &id) override
    {
        removed.append(id);
        busEventsSeenAtRemoval = busSpy ? int(busSpy->size()) : -1;
    }

private:
    QHash<QString, SubfolderAnalysisProgress> m_states;
    QSet<QUuid> m_ids;
};

FCPMediaFile mediaFile(bool isLink, qint64 size)
{
    FCPMediaFile f;
    f.id = QUuid::createUuid();
    f.isSymlink = isLink;
    f.sizeBytes = size;
    return f;
}

} // namespace

class TestRepositories : public QObject
{
    Q_OBJECT

private slots:
    void removingAFolderAnnouncesItOnceAfterTheRegistry()
    {
        MediaFolderEventBus bus;
        QSignalSpy removedOnBus(&bus, &MediaFolderEventBus::folderRemoved);
        RecordingFolders folders;
        folders.busSpy = &removedOnBus;
        DefaultMediaFolderRepository repository(folders, bus);
        const QUuid id = QUuid::createUuid();
        repository.removeFolder(id);
        QCOMPARE(folders.removed, QList<QUuid>{id});
        QCOMPARE(folders.busEventsSeenAtRemoval, 0);
        QCOMPARE(removedOnBus.size(), 1);
        QCOMPARE(removedOnBus.first().first().toUuid(), id);
    }

    void publishedValuesAreObservedThroughTheRepository()
    {
        MediaFolderEventBus bus;
        RecordingFolders folders;
        DefaultMediaFolderRepository repository(folders, bus);
        QSignalSpy revisions(&repository, &DefaultMediaFolderRepository::stateRevisionChanged);
        emit folders.stateRevisionChanged(4);
        QCOMPARE(revisions.size(), 1);
        QCOMPARE(revisions.first().first().toULongLong(), 4u);
    }

    void unresolvedLinkSizes_data()
    {
        QTest::addColumn<QList<FCPMediaFile>>("files");
        QTest::addColumn<bool>("unresolved");
        QTest::newRow("empty list") << QList<FCPMediaFile>{} << false;
        QTest::newRow("links with known sizes") << QList<FCPMediaFile>{mediaFile(true, 10), mediaFile(true, 0)} << false;
        QTest::newRow("original of unknown size") << QList<FCPMediaFile>{mediaFile(false, -1)} << false;
        QTest::newRow("one link still to read")
            << QList<FCPMediaFile>{mediaFile(false, 5), mediaFile(true, -1)} << true;
    }
    void unresolvedLinkSizes()
    {
        QFETCH(QList<FCPMediaFile>, files);
        QFETCH(bool, unresolved);
        QCOMPARE(containsUnresolvedSymlinkSize(files), unresolved);
    }
};

QTEST_GUILESS_MAIN(TestRepositories)
#include "tst_repositories.moc"
