#include "model/MediaFolderEventBus.h"

#include <QtTest>

using namespace rc;

class TestMediaFolderEventBus : public QObject
{
    Q_OBJECT

private slots:
    void deliversOnlyToPresentSubscribers()
    {
        MediaFolderEventBus bus;
        const QUuid first = QUuid::createUuid();
        emit bus.folderRemoved(first); // nobody listens yet: lost, not replayed

        QList<QUuid> seen;
        connect(&bus, &MediaFolderEventBus::folderRemoved, this, [&](const QUuid &id) { seen.append(id); });
        const QUuid second = QUuid::createUuid();
        emit bus.folderRemoved(second);
        QCOMPARE(seen, QList<QUuid>{second});
    }

    void deliversBeforeTheSendReturns()
    {
        MediaFolderEventBus bus;
        QStringList got;
        connect(&bus, &MediaFolderEventBus::foldersInvalidated, this, [&](const QStringList &urls) { got = urls; });
        emit bus.foldersInvalidated({QStringLiteral("/Volumes/Media/A")});
        QCOMPARE(got, QStringList{QStringLiteral("/Volumes/Media/A")});
    }

    void destroyedSubscriberIsDisconnected()
    {
        MediaFolderEventBus bus;
        int calls = 0;
        {
            QObject owner;
            connect(&bus, &MediaFolderEventBus::cacheVersionChanged, &owner, [&](qint64) { ++calls; });
            emit bus.cacheVersionChanged(1);
        }
        emit bus.cacheVersionChanged(2);
        QCOMPARE(calls, 1);
    }
};

QTEST_GUILESS_MAIN(TestMediaFolderEventBus)
#include "tst_mediafoldereventbus.moc"
