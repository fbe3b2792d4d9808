#include "model/Page2EventBus.h"

#include <QtTest>

using namespace rc;

class TestPage2EventBus : public QObject
{
    Q_OBJECT

private slots:
    void deliversOnlyToPresentSubscribers()
    {
        Page2EventBus bus;
        const QUuid first = QUuid::createUuid();
        emit bus.folderRemoved(first); // nobody listens yet: lost, not replayed

        QList<QUuid> seen;
        connect(&bus, &Page2EventBus::folderRemoved, this, [&](const QUuid &id) { seen.append(id); });
        const QUuid second = QUuid::createUuid();
        emit bus.folderRemoved(second);
        QCOMPARE(seen, QList<QUuid>{second});
    }

    void deliversBeforeTheSendReturns()
    {
        Page2EventBus bus;
        QStringList got;
        connect(&bus, &Page2EventBus::foldersInvalidated, this, [&](const QStringList &urls) { got = urls; });
        emit bus.foldersInvalidated({QStringLiteral("/Volumes/Media/A")});
        QCOMPARE(got, QStringList{QStringLiteral("/Volumes/Media/A")});
    }

    void destroyedSubscriberIsDisconnected()
    {
        Page2EventBus bus;
        int calls = 0;
        {
            QObject owner;
            connect(&bus, &Page2EventBus::cacheVersionChanged, &owner, [&](qint64) { ++calls; });
            emit bus.cacheVersionChanged(1);
        }
        emit bus.cacheVersionChanged(2);
        QCOMPARE(calls, 1);
    }
};

QTEST_GUILESS_MAIN(TestPage2EventBus)
#include "tst_page2eventbus.moc"
