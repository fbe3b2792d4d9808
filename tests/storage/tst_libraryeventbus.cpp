#include "LibraryRecordFixture.h"

#include "storage/LibraryEventBus.h"

#include <QtTest>

using namespace rc;

namespace {

// A subscriber the way the media management page is one: it ignores its own writes.
struct Page3LikeSubscriber {
    QList<StorageUpdateEvent> received;
    void attach(LibraryEventBus &bus, QObject *context)
    {
        QObject::connect(&bus, &LibraryEventBus::storageUpdated, context, [this](const StorageUpdateEvent &event) {
            if (event.source != StorageUpdateSource::page3Self)
                received.append(event);
        });
    }
};

StorageUpdateEvent updateFrom(StorageUpdateSource source)
{
    const QString key = "/Volumes/Media/Feature.fcpbundle";
    return {key, test::makeLibraryRecord(key, QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC)), source};
}

} // namespace

class TestLibraryEventBus : public QObject
{
    Q_OBJECT

private slots:
    void aLateSubscriberGetsNothing()
    {
        LibraryEventBus bus;
        emit bus.storageUpdated(updateFrom(StorageUpdateSource::page1Auto));
        emit bus.indexChanged("/Volumes/Media/a.mov");
        QSignalSpy storage(&bus, &LibraryEventBus::storageUpdated);
        QSignalSpy index(&bus, &LibraryEventBus::indexChanged);
        QCoreApplication::processEvents();
        QCOMPARE(storage.count(), 0);
        QCOMPARE(index.count(), 0);
    }

    void aPage3EventReachesEverySubscriberAndPage3DropsIt()
    {
        LibraryEventBus bus;
        QObject context;
        QSignalSpy other(&bus, &LibraryEventBus::storageUpdated);
        Page3LikeSubscriber page3;
        page3.attach(bus, &context);

        emit bus.storageUpdated(updateFrom(StorageUpdateSource::page3Self));
        QCOMPARE(other.count(), 1); // delivered before the emit returns
        QCOMPARE(other.at(0).at(0).value<StorageUpdateEvent>().source, StorageUpdateSource::page3Self);
        QVERIFY(page3.received.isEmpty());

        emit bus.storageUpdated(updateFrom(StorageUpdateSource::manual));
        QCOMPARE(other.count(), 2);
        QCOMPARE(page3.received.size(), 1);
        QCOMPARE(page3.received[0].data.info.url, QString("/Volumes/Media/Feature.fcpbundle"));
    }

    void indexChangesArriveOnePathAtATime()
    {
        LibraryEventBus bus;
        QSignalSpy index(&bus, &LibraryEventBus::indexChanged);
        emit bus.indexChanged("/a.mov");
        emit bus.indexChanged("/b.mov");
        QCOMPARE(index.count(), 2);
        QCOMPARE(index.at(1).at(0).toString(), QString("/b.mov"));
    }

    void thereIsOneSharedBus()
    {
        QCOMPARE(&LibraryEventBus::shared(), &LibraryEventBus::shared());
    }
};

QTEST_GUILESS_MAIN(TestLibraryEventBus)
#include "tst_libraryeventbus.moc"
