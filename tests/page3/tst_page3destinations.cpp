#include "Page3Testing.h"

#include "core/Localizable.h"

#include "model/TransferDestinationsData.h"
#include "pages/management/Page3Assignment.h"
#include "pages/management/Page3DestinationFolders.h"
#include "pages/management/Page3ExternalAssignment.h"
#include "pages/management/Page3TransferActivity.h"
#include "platform/BookmarkData.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QTest>

using namespace rc;
using namespace rc::test;
using namespace std::chrono_literals;

class TestPage3Destinations : public QObject
{
    Q_OBJECT

    std::unique_ptr<Page3Rig> rig;

    QString filePath() const { return Page3DestinationFolders::destinationsFileURL(); }

    QJsonObject writtenFile()
    {
        rig->model->destinationFolders().waitForDestinationWrites();
        QFile file(filePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    void settleSave()
    {
        drainEvents();
        rig->clock.advance(500ms);
        drainEvents();
        rig->model->destinationFolders().waitForDestinationWrites();
    }

    QStringList keptAsideFiles() const
    {
        return QDir(QFileInfo(Page3DestinationFolders::destinationsFileURL()).absolutePath())
            .entryList({QStringLiteral("transfer_destinations.json.unreadable-*")}, QDir::Files);
    }

    QString folder(const QString &relative) const
    {
        const QString path = rig->media + u'/' + relative;
        QDir().mkpath(path);
        return path;
    }

private slots:
    void init() { rig = std::make_unique<Page3Rig>(); }
    void cleanup() { rig.reset(); }

    void threeAddsInHalfASecondAreOneWrite()
    {
        await(rig->model->assignment().addTransferDestination(folder("One")));
        rig->clock.advance(200ms);
        await(rig->model->assignment().addTransferDestination(folder("Two")));
        rig->clock.advance(200ms);
        await(rig->model->assignment().addTransferDestination(folder("Three")));
        rig->clock.advance(499ms);
        drainEvents();
        QCOMPARE(rig->model->destinationFolders().destinationWrites(), 0);
        rig->clock.advance(1ms);
        drainEvents();
        QCOMPARE(rig->model->destinationFolders().destinationWrites(), 1);
        const QJsonObject file = writtenFile();
        QCOMPARE(file.value("version").toInt(), 1);
        QCOMPARE(file.value("destinations").toArray().size(), 3);
        QCOMPARE(file.value("destinations").toArray().at(2).toObject().value("name").toString(), QString("Three"));
        QVERIFY(file.value("externalDestinations").isArray());
        QCOMPARE(rig->events.size(), 3);
        QCOMPARE(rig->events.first().first, AnalyticsEvent::p3DestinationAdded);
    }

    void refusedAndRepeatedFolders()
    {
        const QString inside = folder("Lib.fcpbundle/Sub");
        await(rig->model->assignment().addTransferDestination(inside));
        QVERIFY(rig->model->destinationFolders().destinations().isEmpty());
        QVERIFY(rig->model->transferActivity().transferError());
        await(rig->model->assignment().addTransferDestination(folder("Out")));
        await(rig->model->assignment().addTransferDestination(folder("Out")));
        QCOMPARE(rig->model->destinationFolders().destinations().size(), 1);
    }

    // Both kinds of destination refuse the system's and the program's own
    // folders, however they are reached, with the reason in the alert; a
    // folder beside them is added.
    void refusedFoldersSayWhy_data()
    {
        QTest::addColumn<QString>("folder"); // "{storage}", "{links}" below the test root
        QTest::addColumn<QString>("reasonKey");
        QTest::newRow("the root") << "/" << "transfer_dest_root_message";
        QTest::newRow("/proc/self") << "/proc/self" << "transfer_dest_system_folder_message";
        QTest::newRow("the storage folder through a link") << "{links}/storage" << "transfer_dest_app_folder_message";
        QTest::newRow("inside the storage folder") << "{storage}/page3_snapshots" << "transfer_dest_app_folder_message";
        QTest::newRow("inside a bundle through a link and ..") << "{links}/library/Event/.." << "transfer_dest_inside_bundle_message";
        QTest::newRow("a folder on a drive") << "{media}/Out" << "";
    }
    void refusedFoldersSayWhy()
    {
        QFETCH(QString, folder);
        QFETCH(QString, reasonKey);
        const QString links = rig->env.root() + "/links";
        QDir().mkpath(links);
        QDir().mkpath(rig->env.storageFolder() + "/page3_snapshots");
        QDir().mkpath(rig->media + "/Lib.fcpbundle/Event");
        QDir().mkpath(rig->media + "/Out");
        QFile::link(rig->env.storageFolder(), links + "/storage");
        QFile::link(rig->media + "/Lib.fcpbundle", links + "/library");
        folder.replace("{links}", links).replace("{storage}", rig->env.storageFolder()).replace("{media}", rig->media);
        const bool refused = !reasonKey.isEmpty();
        await(rig->model->assignment().addTransferDestination(folder));
        QCOMPARE(rig->model->destinationFolders().destinations().size(), refused ? 0 : 1);
        QCOMPARE(rig->model->transferActivity().transferError(), refused ? std::optional(localized(reasonKey)) : std::nullopt);
        rig->model->transferActivity().setTransferError(std::nullopt);
        await(rig->model->externalAssignment().addExternalDestination(folder));
        QCOMPARE(rig->model->destinationFolders().externalDestinations().size(), refused ? 0 : 1);
        QCOMPARE(rig->model->transferActivity().transferError(), refused ? std::optional(localized(reasonKey)) : std::nullopt);
    }

    // Leaving page 3 within the half second still writes the change.
    void leavingThePageWritesAWaitingSave()
    {
        await(rig->model->assignment().addTransferDestination(folder("Quick")));
        rig->model->cancelBackgroundTasks();
        QCOMPARE(rig->model->destinationFolders().destinationWrites(), 1);
        QCOMPARE(writtenFile().value("destinations").toArray().size(), 1);
        rig->clock.advance(500ms);
        drainEvents();
        QCOMPARE(rig->model->destinationFolders().destinationWrites(), 1);
    }

    void removingTheLastWritesAnEmptyList()
    {
        await(rig->model->assignment().addTransferDestination(folder("Only")));
        settleSave();
        rig->model->assignment().removeTransferDestination(rig->model->destinationFolders().destinations().first().id);
        settleSave();
        const QJsonObject file = writtenFile();
        QVERIFY(file.value("destinations").isArray());
        QCOMPARE(file.value("destinations").toArray().size(), 0);
    }

    void readBack_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("destinations");
        QTest::addColumn<int>("external");
        QTest::addColumn<bool>("keptAside");
        const QByteArray bookmark = QByteArray("{}").toBase64();
        const QByteArray id1 = "\"11111111-1111-1111-1111-111111111111\"";
        const QByteArray id2 = "\"22222222-2222-2222-2222-222222222222\"";
        QTest::newRow("no lastKnownPath") << QByteArray("{\"version\":1,\"destinations\":[{\"id\":" + id1
                                                        + ",\"bookmarkData\":\"" + bookmark
                                                        + "\",\"name\":\"A\"}],\"externalDestinations\":[]}")
                                          << 1 << 0 << false;
        QTest::newRow("external without bookmarkData")
            << QByteArray("{\"version\":1,\"destinations\":[],\"externalDestinations\":[{\"id\":" + id2
                          + ",\"name\":\"E\",\"lastKnownPath\":\"/nowhere/E\"}]}")
            << 0 << 1 << false;
        QTest::newRow("no externalDestinations") << QByteArray("{\"version\":1,\"destinations\":[{\"id\":" + id1
                                                               + ",\"bookmarkData\":\"" + bookmark
                                                               + "\",\"name\":\"A\"}]}")
                                                 << 1 << 0 << false;
        QTest::newRow("version 2 kept aside")
            << QByteArray("{\"version\":2,\"destinations\":[{\"id\":" + id1 + ",\"bookmarkData\":\"" + bookmark
                          + "\",\"name\":\"A\"}]}")
            << 0 << 0 << true;
        QTest::newRow("garbage kept aside") << QByteArray("{\"version\":1,\"destinations\":[{\"id\"") << 0 << 0
                                            << true;
    }
    void readBack()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, destinations);
        QFETCH(int, external);
        QFETCH(bool, keptAside);
        {
            QFile file(filePath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        await(rig->model->destinationFolders().loadDestinations());
        QCOMPARE(rig->model->destinationFolders().destinations().size(), destinations);
        QCOMPARE(rig->model->destinationFolders().externalDestinations().size(), external);
        if (destinations > 0)
            QVERIFY(!rig->model->destinationFolders().destinations().first().isAccessible); // its bookmark leads nowhere
        // The next change writes the file: what could not be read is kept.
        await(rig->model->assignment().addTransferDestination(folder("New")));
        settleSave();
        QCOMPARE(keptAsideFiles().size(), keptAside ? 1 : 0);
        const QJsonObject written = writtenFile();
        QCOMPARE(written.value("version").toInt(), 1);
        QCOMPARE(written.value("destinations").toArray().size(), destinations + 1);
        // What has no path or bookmark is written without the key.
        for (const QJsonValue &value : written.value("destinations").toArray()) {
            const QJsonObject object = value.toObject();
            if (object.value("name").toString() == "A")
                QVERIFY(!object.contains("lastKnownPath")); // nor does its bookmark record one
        }
        for (const QJsonValue &value : written.value("externalDestinations").toArray())
            QVERIFY(!value.toObject().contains("bookmarkData"));
    }

    // A folder added while the stored list is still being read stays, after
    // the stored ones, and the next write holds both.
    void aFolderAddedDuringTheLoadStays()
    {
        const QString kept = folder("Kept");
        await(rig->model->assignment().addTransferDestination(kept));
        settleSave();
        rig->make();
        // One thread for the model's pool, held: the new folder's bookmark
        // is queued before the file's read, and both wait.
        QThreadPool &pool = rig->model->utilityPool();
        pool.setMaxThreadCount(1);
        QSemaphore entered, release;
        pool.start([&] {
            entered.release();
            release.acquire();
        });
        entered.acquire();
        const QString added = folder("Added");
        QCoro::Task<> adding = rig->model->assignment().addTransferDestination(added);
        QSignalSpy loaded(&rig->model->destinationFolders(), &Page3DestinationFolders::destinationsLoaded);
        QCoro::Task<> loading = rig->model->destinationFolders().loadDestinations();
        release.release();
        await(std::move(adding));
        await(std::move(loading));
        QCOMPARE(loaded.size(), 1);

        QStringList shown;
        for (const TransferDestination &destination : rig->model->destinationFolders().destinations()) {
            shown.append(destination.url);
            QVERIFY(rig->model->destinationFolders().pathTracker().isTracked(destination.id));
        }
        QCOMPARE(shown, (QStringList{kept, added}));
        settleSave();
        QStringList written;
        for (const QJsonValue &value : writtenFile().value("destinations").toArray())
            written.append(value.toObject().value("name").toString());
        QCOMPARE(written, (QStringList{"Kept", "Added"}));
    }

    void restartBringsTheFoldersBack()
    {
        const QString path = folder("Kept");
        await(rig->model->assignment().addTransferDestination(path));
        settleSave();
        rig->make();
        QSignalSpy loaded(&rig->model->destinationFolders(), &Page3DestinationFolders::destinationsLoaded);
        rig->model->destinationFolders().loadDestinations();
        QVERIFY(reached(loaded, 1));
        QCOMPARE(rig->model->destinationFolders().destinations().size(), 1);
        const TransferDestination &destination = rig->model->destinationFolders().destinations().first();
        QCOMPARE(destination.url, path);
        QCOMPARE(destination.name, QStringLiteral("Kept"));
        QVERIFY(destination.isAccessible);
        QVERIFY(!destination.isDeleted);
        QVERIFY(destination.assignedFiles.isEmpty());
        QVERIFY(rig->model->destinationFolders().pathTracker().isTracked(destination.id));
    }
};

QTEST_GUILESS_MAIN(TestPage3Destinations)
#include "tst_page3destinations.moc"
