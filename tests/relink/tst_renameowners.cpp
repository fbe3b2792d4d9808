#include "relink/MetadataCacheRenameListener.h"
#include "relink/PathRenameListeners.h"

#include "storage/GlobalFileMetadataCache.h"
#include "support/FakeClock.h"
#include "support/TestEnvironment.h"

#include <QScopeGuard>
#include <QTest>

using namespace rc;

namespace {

MediaFolder folderAt(const QString &path, bool resolved = true)
{
    MediaFolder folder;
    folder.id = QUuid::createUuid();
    if (resolved)
        folder.resolvedURL = path;
    else
        folder.lastKnownPath = path;
    return folder;
}

} // namespace

class RenameOwnersTest : public QObject
{
    Q_OBJECT

private slots:
    void theFolderHoldingARenamedFile_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("folder"); // index into the folders below, -1: none
        QTest::newRow("in Media") << "/Volumes/Media/Shoot/a.mov" << 0;
        QTest::newRow("in the sibling sharing its prefix") << "/Volumes/Media 2/a.mov" << 1;
        QTest::newRow("in the nested folder: the deepest") << "/Volumes/Media/Nested/b/a.mov" << 2;
        QTest::newRow("by its last known path") << "/Users/me/Old/a.mov" << 3;
        QTest::newRow("spelled with a dot step") << "/Volumes/Media/./Shoot/../a.mov" << 0;
        QTest::newRow("in no folder") << "/Volumes/Other/a.mov" << -1;
        QTest::newRow("a name that only starts like one") << "/Volumes/MediaX/a.mov" << -1;
    }
    void theFolderHoldingARenamedFile()
    {
        QFETCH(QString, path);
        QFETCH(int, folder);
        const QList<MediaFolder> folders{folderAt("/Volumes/Media"), folderAt("/Volumes/Media 2"),
                                         folderAt("/Volumes/Media/Nested"), folderAt("/Users/me/Old", false)};
        const std::optional<QUuid> found = folderHoldingPath(folders, path);
        QCOMPARE(found.has_value(), folder >= 0);
        if (found)
            QCOMPARE(*found, folders[folder].id);
    }

    void theMetadataRecordMovesWithTheFile()
    {
        test::TestEnvironment env;
        test::FakeClock clock;
        GlobalFileMetadataCache cache(clock);
        const auto settle = qScopeGuard([&] { cache.waitUntilWritten(); });
        const QString oldPath = env.root() + "/clip (fcp1).mov";
        const QString newPath = env.root() + "/clip.mov";
        const QDateTime when(QDate(2025, 2, 3), QTime(4, 5, 6), Qt::UTC);
        cache.storeMetadata(oldPath, 1234, when, std::nullopt);
        MetadataCacheRenameListener listener(cache);
        listener.pathRenamed(oldPath, newPath);
        QVERIFY(!GlobalFileMetadataCache::lookupRecord(oldPath).has_value());
        const std::optional<StoredFileMetadata> moved = GlobalFileMetadataCache::lookupRecord(newPath);
        QVERIFY(moved.has_value());
        QCOMPARE(moved->sizeBytes, 1234);
        QCOMPARE(moved->modificationDate, when);
        // A path the cache never saw moves nothing.
        listener.pathRenamed(env.root() + "/unknown.mov", env.root() + "/known.mov");
        QVERIFY(!GlobalFileMetadataCache::lookupRecord(env.root() + "/known.mov").has_value());
    }
};

QTEST_GUILESS_MAIN(RenameOwnersTest)
#include "tst_renameowners.moc"
