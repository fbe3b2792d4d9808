#include "model/TreeNodeId.h"

#include <QSet>
#include <QTest>
#include <QThread>

#include <memory>
#include <vector>

using namespace rc;

class TstTreeNodeId : public QObject {
    Q_OBJECT
private slots:
    // Ids are stored and compared as QUuid::createUuid's: random, version 4,
    // the RFC 4122 variant.
    void idsAreRandomVersionFourUuids()
    {
        for (int i = 0; i < 1000; ++i) {
            const QUuid id = newTreeNodeId();
            QVERIFY(!id.isNull());
            QCOMPARE(id.version(), QUuid::Random);
            QCOMPARE(id.variant(), QUuid::DCE);
        }
    }

    // Scans build a tree on several workers at once: each thread's generator
    // must start from its own seed, or the workers hand out the same ids.
    void threadsDrawDistinctIds()
    {
        constexpr int kThreads = 4;
        constexpr int kPerThread = 20000;
        std::vector<std::vector<QUuid>> drawn(kThreads);
        std::vector<std::unique_ptr<QThread>> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back(QThread::create([&drawn, t] {
                for (int i = 0; i < kPerThread; ++i)
                    drawn[size_t(t)].push_back(newTreeNodeId());
            }));
            threads.back()->start();
        }
        for (auto &thread : threads)
            QVERIFY(thread->wait());
        QSet<QUuid> all;
        for (const auto &ids : drawn)
            for (const QUuid &id : ids)
                all.insert(id);
        QCOMPARE(all.size(), qsizetype(kThreads * kPerThread));
    }
};

QTEST_GUILESS_MAIN(TstTreeNodeId)
#include "tst_treenodeid.moc"
