#include "core/LRUCache.h"

#include <QtTest>

#include <thread>
#include <vector>

using namespace rc;

namespace {

using Cache = LRUCache<QString, int>;

QString key(int i)
{
    return QStringLiteral("k%1").arg(i);
}

} // namespace

class TestLRUCache : public QObject
{
    Q_OBJECT

private slots:
    void settingAKeyAgainReplacesItsEntry()
    {
        Cache cache(3, 1000);
        cache.setValue("A", 1, 10);
        cache.setValue("B", 2, 20);
        cache.setValue("C", 3, 5);
        cache.setValue("A", 4, 7);
        QCOMPARE(cache.count(), 3);
        QCOMPARE(cache.currentMemoryBytes(), 32);
        QCOMPARE(cache.value("A"), std::optional(4));
        // A is the most recent now, so the fourth key pushes out B.
        cache.setValue("D", 5, 1);
        QVERIFY(!cache.contains("B"));
        QVERIFY(cache.contains("A") && cache.contains("C") && cache.contains("D"));
        QCOMPARE(cache.currentMemoryBytes(), 13);
    }

    void overTheEntryLimitABatchOfTheOldestGoes_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("evicted");
        QTest::newRow("101st of 100 evicts a fifth of the limit") << 100 << 20;
        QTest::newRow("11th of 10 evicts 2") << 10 << 2;
        QTest::newRow("4th of 3 evicts the excess of 1") << 3 << 1;
    }

    void overTheEntryLimitABatchOfTheOldestGoes()
    {
        QFETCH(int, limit);
        QFETCH(int, evicted);
        Cache cache(limit, 1 << 30);
        for (int i = 0; i <= limit; ++i)
            cache.setValue(key(i), i, 100);
        QCOMPARE(cache.count(), limit + 1 - evicted);
        QCOMPARE(cache.currentMemoryBytes(), 100 * (limit + 1 - evicted));
        for (int i = 0; i <= limit; ++i)
            QCOMPARE(cache.contains(key(i)), i >= evicted);
    }

    void aReadProtectsAnEntry()
    {
        Cache cache(3, 1000);
        cache.setValue("A", 1, 1);
        cache.setValue("B", 2, 1);
        cache.setValue("C", 3, 1);
        QCOMPARE(cache.value("B"), std::optional(2));
        cache.setValue("D", 4, 1);
        QVERIFY(!cache.contains("A"));
        cache.setValue("E", 5, 1);
        QVERIFY(!cache.contains("C"));
        QVERIFY(cache.contains("B") && cache.contains("D") && cache.contains("E"));
    }

    void overTheByteLimitPassesRepeatUntilTheBytesFit()
    {
        Cache cache(100, 200);
        QList<Cache::Item> items;
        for (int i = 0; i < 25; ++i)
            items.append({key(i), i, 10});
        cache.setValues(items);
        // 250 bytes: passes of 2 (a tenth of 25, 23, 21) until 190 fit; one
        // entry at a time would have stopped at 20 entries.
        QCOMPARE(cache.count(), 19);
        QCOMPARE(cache.currentMemoryBytes(), 190);
        for (int i = 0; i < 25; ++i)
            QCOMPARE(cache.contains(key(i)), i >= 6);
    }

    void anEntryAboveTheByteLimitEmptiesTheCache()
    {
        Cache cache(10, 100);
        cache.setValue("A", 1, 10);
        cache.setValue("B", 2, 10);
        cache.setValue("huge", 3, 150);
        QCOMPARE(cache.count(), 0);
        QCOMPARE(cache.currentMemoryBytes(), 0);
    }

    void missesAndAbsentRemovalsChangeNothing()
    {
        Cache cache(10, 100);
        cache.setValue("A", 1, 10);
        QCOMPARE(cache.value("nope"), std::nullopt);
        cache.removeValue("nope");
        QCOMPARE(cache.accessCounter(), 1u);
        QCOMPARE(cache.currentMemoryBytes(), 10);
        cache.removeValue("A");
        QCOMPARE(cache.count(), 0);
        QCOMPARE(cache.currentMemoryBytes(), 0);
    }

    void removeAllResetsTheCounters()
    {
        Cache cache(2, 100);
        cache.setValue("A", 1, 10);
        cache.setValue("B", 2, 10);
        cache.value("A");
        cache.removeAll();
        QCOMPARE(cache.count(), 0);
        QCOMPARE(cache.accessCounter(), 0u);
        QCOMPARE(cache.currentMemoryBytes(), 0);
        cache.setValue("C", 3, 10);
        QCOMPARE(cache.accessCounter(), 1u);
        // The limits stay.
        cache.setValue("D", 4, 10);
        cache.setValue("E", 5, 10);
        QCOMPARE(cache.count(), 2);
        QVERIFY(!cache.contains("C"));
    }

    void concurrentUseKeepsTheByteSumExact()
    {
        // Each key always carries the same cost, so the byte count must equal
        // the costs of exactly the keys present after any interleaving.
        const auto cost = [](int i) { return qint64(i % 7 + 1); };
        LRUCache<int, int> cache(500, 1500);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&, t] {
                for (int n = 0; n < 20000; ++n) {
                    const int k = (n * 7 + t * 13) % 1000;
                    switch (n % 4) {
                    case 0: cache.setValue(k, n, cost(k)); break;
                    case 1: cache.value(k); break;
                    case 2: cache.setValues({{k, n, cost(k)}, {k + 1000, n, cost(k + 1000)}}); break;
                    default: if (n % 100 == 3) cache.removeValue(k); break;
                    }
                }
            });
        }
        for (auto &thread : threads)
            thread.join();
        qint64 sum = 0;
        for (int k = 0; k < 2000; ++k)
            if (cache.contains(k))
                sum += cost(k);
        QCOMPARE(cache.currentMemoryBytes(), sum);
        QVERIFY(cache.count() <= 500);
        QVERIFY(cache.currentMemoryBytes() <= 1500);
    }
};

QTEST_GUILESS_MAIN(TestLRUCache)
#include "tst_lrucache.moc"
