#include "Page3Testing.h"
#include "pages/management/Page3LinkHydration.h"
#include "pages/management/Page3LinkStates.h"
#include "pages/management/Page3LoadPipeline.h"

#include <QTest>

using namespace rc;
using namespace rc::test;
using namespace std::chrono_literals;

class TestPage3LinkCheck : public QObject
{
    Q_OBJECT

    std::unique_ptr<Page3Rig> rig;

    QString libraryPath() const { return rig->env.root() + "/L.fcpbundle"; }
    QString linkFolder() const { return libraryPath() + "/Day.fcpevent/Original Media"; }

    // Loads the record and runs the re-check 150 ms later.
    bool loadAndRecheck(const StoredLibraryData &record)
    {
        rig->store.saveLibraryData(libraryPath(), record);
        QSignalSpy applied(&rig->model->loadPipeline(), &Page3LoadPipeline::loadApplied);
        QSignalSpy hydrated(&rig->model->linkHydration(), &Page3LinkHydration::linkHydrationFinished);
        rig->model->loadPipeline().setSelectedLibraryURL(libraryPath());
        if (!reached(applied, 1))
            return false;
        drainEvents();
        rig->clock.advance(150ms);
        return reached(hydrated, 1);
    }

private slots:
    void init()
    {
        rig = std::make_unique<Page3Rig>();
        await(rig->store.loadAsync());
    }
    void cleanup() { rig.reset(); }

    // The map says what an earlier look saw; the disk says what is there
    // now, and wins wherever it was read: every link's target, and the files
    // the map calls missing.
    void existenceMap_data()
    {
        QTest::addColumn<QString>("kind");   // original, link, dotted, relative, away
        QTest::addColumn<QString>("mapKey"); // the key as the map holds it ("" : absent)
        QTest::addColumn<FileExistenceState>("state");
        QTest::addColumn<bool>("onDisk");
        QTest::addColumn<bool>("missing");
        QTest::addColumn<bool>("corrected"); // the map's entry is written anew
        QTest::newRow("original recorded missing, still gone")
            << "original" << "exact" << FileExistenceState::missing << false << true << false;
        QTest::newRow("original recorded missing, back")
            << "original" << "exact" << FileExistenceState::missing << true << false << true;
        QTest::newRow("original recorded healthy") << "original" << "exact" << FileExistenceState::healthy << true
                                                   << false << false;
        QTest::newRow("original not in the map") << "original" << "" << FileExistenceState::missing << false << false
                                                 << false;
        QTest::newRow("link target recorded missing, still gone")
            << "link" << "exact" << FileExistenceState::missing << false << true << false;
        QTest::newRow("link target recorded missing, back")
            << "link" << "exact" << FileExistenceState::missing << true << false << true;
        QTest::newRow("link target recorded healthy, moved away")
            << "link" << "exact" << FileExistenceState::healthy << false << true << true;
        QTest::newRow("link target recorded unknown, there")
            << "link" << "exact" << FileExistenceState::unknown << true << false << false;
        QTest::newRow("link target recorded missing on a drive that is away")
            << "away" << "exact" << FileExistenceState::missing << false << false << false;
        QTest::newRow("link with a '..' step found standardized")
            << "dotted" << "standardized" << FileExistenceState::missing << false << true << false;
        QTest::newRow("relative link found where it leads")
            << "relative" << "standardized" << FileExistenceState::missing << false << true << false;
    }
    void existenceMap()
    {
        QFETCH(QString, kind);
        QFETCH(QString, mapKey);
        QFETCH(FileExistenceState, state);
        QFETCH(bool, onDisk);
        QFETCH(bool, missing);
        QFETCH(bool, corrected);
        const QString target = kind == "away" ? rig->env.volumesFolder() + "/Away/Clips/x.mov" : rig->media + "/Clips/x.mov";
        FCPMediaFile file;
        if (kind == "original")
            file = mediaFile(linkFolder() + "/o.mov");
        else if (kind == "link" || kind == "away")
            file = linkFile(linkFolder() + "/x.mov", target);
        else if (kind == "dotted")
            file = linkFile(linkFolder() + "/x.mov", rig->media + "/Clips/Sub/../x.mov");
        else
            file = linkFile(linkFolder() + "/x.mov", QDir(linkFolder()).relativeFilePath(target));
        const QString onDiskPath = kind == "original" ? file.url : target;
        if (onDisk) {
            QVERIFY(QDir().mkpath(QFileInfo(onDiskPath).path()));
            QFile made(onDiskPath);
            QVERIFY(made.open(QIODevice::WriteOnly));
        }
        QHash<QString, FileExistenceState> map;
        if (!mapKey.isEmpty())
            map.insert(onDiskPath, state);
        map.insert(rig->media + "/Other/unrelated.mov", FileExistenceState::missing);
        const QList<FCPMediaFile> links = file.isSymlink ? QList<FCPMediaFile>{file} : QList<FCPMediaFile>{};
        const Page3LinkHydrationResult result = Page3LinkHydration::computeLinkHydration(links, {file}, map);
        QCOMPARE(result.missing.contains(file.id), missing);
        QCOMPARE(result.unreachable.contains(file.id), missing || (file.isSymlink && !onDisk));
        QCOMPARE(result.existenceCorrections.contains(onDiskPath), corrected);
        if (corrected)
            QCOMPARE(result.existenceCorrections.value(onDiskPath),
                     onDisk ? FileExistenceState::healthy : FileExistenceState::missing);
        QVERIFY(!result.existenceCorrections.contains(rig->media + "/Other/unrelated.mov"));
    }

    // What the record remembers of a link is shown first and then loses to
    // the disk: the marks follow the target, and the record is written anew.
    void theDiskWinsOverTheRecord_data()
    {
        QTest::addColumn<QString>("remembered"); // broken, unmounted, healthy
        QTest::addColumn<bool>("there");
        QTest::newRow("remembered broken, back") << "broken" << true;
        QTest::newRow("remembered on a drive away, back") << "unmounted" << true;
        QTest::newRow("remembered healthy, moved away") << "healthy" << false;
    }
    void theDiskWinsOverTheRecord()
    {
        QFETCH(QString, remembered);
        QFETCH(bool, there);
        const QString target = rig->media + "/clip.mov";
        if (there) {
            QFile made(target);
            QVERIFY(made.open(QIODevice::WriteOnly));
        }
        // A neighbour sharing the name's start keeps its own state.
        const QString sibling = rig->media + "/clip 2.mov";
        QFile siblingFile(sibling);
        QVERIFY(siblingFile.open(QIODevice::WriteOnly));
        const FCPMediaFile link = linkFile(linkFolder() + "/clip.mov", target);
        const FCPMediaFile neighbour = linkFile(linkFolder() + "/clip 2.mov", sibling);
        StoredLibraryData record = libraryRecord(libraryPath(), {}, {link, neighbour});
        const QString id = json::uuidText(link.id);
        record.brokenSymlinkIds = remembered == "broken" ? QSet<QString>{id} : QSet<QString>();
        record.unmountedVolumeSymlinkIds = remembered == "unmounted" ? QSet<QString>{id} : QSet<QString>();
        if (remembered == "unmounted")
            record.unmountedVolumeNames = QHash<QString, QString>{{id, QStringLiteral("Media")}};
        QSignalSpy announced(&rig->bus, &LibraryEventBus::storageUpdated);
        QVERIFY(loadAndRecheck(record));
        const QSet<QUuid> expected = there ? QSet<QUuid>() : QSet<QUuid>{link.id};
        QCOMPARE(rig->model->linkStates().unreachableSymlinkIds(), expected);
        QVERIFY(rig->model->linkStates().unmountedVolumeSymlinkIds().isEmpty());
        const std::optional<StoredLibraryData> written = rig->store.libraryData(libraryPath());
        QVERIFY(written);
        QCOMPARE(written->brokenSymlinkIds, there ? QSet<QString>() : QSet<QString>{id});
        QCOMPARE(written->unmountedVolumeSymlinkIds, QSet<QString>());
        QCOMPARE(written->validSymlinkCount, there ? 2 : 1);
        QCOMPARE(announced.size(), 1);
    }

    void lowerCaseIdsAreWrittenBackUpperCase()
    {
        // A link on a mounted volume that the record knows as broken.
        const FCPMediaFile link = linkFile(linkFolder() + "/gone.mov", rig->media + "/gone.mov");
        StoredLibraryData record = libraryRecord(libraryPath(), {}, {link});
        record.brokenSymlinkIds = QSet<QString>{json::uuidText(link.id).toLower()};
        QSignalSpy announced(&rig->bus, &LibraryEventBus::storageUpdated);
        QVERIFY(loadAndRecheck(record));
        QCOMPARE(rig->model->linkStates().unreachableSymlinkIds(), QSet<QUuid>{link.id});
        const std::optional<StoredLibraryData> written = rig->store.libraryData(libraryPath());
        QVERIFY(written);
        QCOMPARE(written->brokenSymlinkIds, QSet<QString>{json::uuidText(link.id)});
        QCOMPARE(written->version, 9);
        QCOMPARE(written->validSymlinkCount, 0);
        QCOMPARE(announced.size(), 1);
        const auto event = announced.first().first().value<StorageUpdateEvent>();
        QCOMPARE(event.source, StorageUpdateSource::page3Self);
        QCOMPARE(event.key, libraryPath());
    }

    void unchangedResultWritesNothing()
    {
        const FCPMediaFile link = linkFile(linkFolder() + "/gone.mov", rig->media + "/gone.mov");
        StoredLibraryData record = libraryRecord(libraryPath(), {}, {link});
        record.brokenSymlinkIds = QSet<QString>{json::uuidText(link.id)};
        record.unmountedVolumeSymlinkIds = QSet<QString>();
        QSignalSpy announced(&rig->bus, &LibraryEventBus::storageUpdated);
        QSignalSpy unreachableChanged(&rig->model->linkStates(), &Page3LinkStates::unreachableSymlinkIdsChanged);
        QVERIFY(loadAndRecheck(record));
        QCOMPARE(unreachableChanged.size(), 1); // the load's, not the re-check's
        QCOMPARE(announced.size(), 0);
        QCOMPARE(rig->store.libraryData(libraryPath())->storedAt, record.storedAt);
    }

    // The record changed between the load and the re-check (a relink): the
    // marks computed from the earlier lists are not written over it.
    void recordChangedMeanwhileIsNotOverwritten()
    {
        const FCPMediaFile link = linkFile(linkFolder() + "/gone.mov", rig->media + "/gone.mov");
        StoredLibraryData record = libraryRecord(libraryPath(), {}, {link});
        record.brokenSymlinkIds = QSet<QString>{json::uuidText(link.id).toLower()};
        rig->store.saveLibraryData(libraryPath(), record);
        QSignalSpy applied(&rig->model->loadPipeline(), &Page3LoadPipeline::loadApplied);
        QSignalSpy hydrated(&rig->model->linkHydration(), &Page3LinkHydration::linkHydrationFinished);
        rig->model->loadPipeline().setSelectedLibraryURL(libraryPath());
        QVERIFY(reached(applied, 1));
        StoredLibraryData relinked = record;
        const FCPMediaFile repaired = linkFile(link.url, rig->media + "/found.mov");
        relinked.symbolicLinkFiles = QList<FCPMediaFile>{repaired};
        relinked.brokenSymlinkIds = QSet<QString>();
        rig->store.saveLibraryData(libraryPath(), relinked);
        QSignalSpy announced(&rig->bus, &LibraryEventBus::storageUpdated);
        drainEvents();
        rig->clock.advance(150ms);
        QVERIFY(reached(hydrated, 1));
        QCOMPARE(rig->store.libraryData(libraryPath())->brokenSymlinkIds, QSet<QString>());
        QCOMPARE(announced.size(), 0);
    }

    void anotherLibraryChosenFirst()
    {
        const FCPMediaFile link = linkFile(linkFolder() + "/gone.mov", rig->media + "/gone.mov");
        StoredLibraryData record = libraryRecord(libraryPath(), {}, {link});
        record.brokenSymlinkIds = QSet<QString>{json::uuidText(link.id).toLower()};
        rig->store.saveLibraryData(libraryPath(), record);
        QSignalSpy applied(&rig->model->loadPipeline(), &Page3LoadPipeline::loadApplied);
        rig->model->loadPipeline().setSelectedLibraryURL(libraryPath());
        QVERIFY(reached(applied, 1));
        rig->model->loadPipeline().setSelectedLibraryURL(rig->env.root() + "/Other.fcpbundle");
        QVERIFY(reached(applied, 2));
        rig->clock.advance(150ms);
        QThreadPool::globalInstance()->waitForDone();
        drainEvents();
        QCOMPARE(rig->store.libraryData(libraryPath())->brokenSymlinkIds, record.brokenSymlinkIds);
        QVERIFY(rig->model->linkStates().unreachableSymlinkIds().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPage3LinkCheck)
#include "tst_page3linkcheck.moc"
