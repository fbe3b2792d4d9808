#include "core/ParallelMap.h"

#include <QSemaphore>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <numeric>
#include <stdexcept>

using namespace rc;

namespace {

// Holds every thread of a pool until released, so that helpers queued
// meanwhile can only start after the loop that queued them has returned.
struct PoolHold {
    QThreadPool &pool;
    QSemaphore started;
    QSemaphore gate;
    explicit PoolHold(QThreadPool &p) : pool(p)
    {
        for (int i = 0; i < pool.maxThreadCount(); ++i)
            pool.start([this] {
                started.release();
                gate.acquire();
            });
        started.acquire(pool.maxThreadCount());
    }
    void release() { gate.release(pool.maxThreadCount()); }
    ~PoolHold() { pool.waitForDone(); }
};

struct NoDefault {
    explicit NoDefault(int v) : value(v) {}
    int value;
};

} // namespace

class TestParallelMap : public QObject
{
    Q_OBJECT

private slots:
    void everyItemOnceInOrder_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("threads");
        QTest::newRow("none") << 0 << 4;
        QTest::newRow("one") << 1 << 4;
        QTest::newRow("two on a one-thread pool") << 2 << 1;
        QTest::newRow("fewer items than threads") << 3 << 8;
        QTest::newRow("many") << 5000 << 4;
    }
    void everyItemOnceInOrder()
    {
        QFETCH(int, count);
        QFETCH(int, threads);
        QThreadPool pool;
        pool.setMaxThreadCount(threads);
        QList<int> items(count);
        std::iota(items.begin(), items.end(), 0);
        std::vector<std::atomic<int>> runs(static_cast<size_t>(count));
        const QList<NoDefault> out = parallelMapped(
            items,
            [&runs](int i) {
                runs[size_t(i)].fetch_add(1);
                return NoDefault(i * 2);
            },
            &pool);
        QCOMPARE(out.size(), count);
        for (int i = 0; i < count; ++i) {
            QCOMPARE(out[i].value, i * 2);
            QCOMPARE(runs[size_t(i)].load(), 1);
        }
    }

    // Sizes at and beside the run and chunk boundaries, with many equal keys so
    // that stability shows.
    void sortAndCopyMatchTheSerialForms_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("threads");
        QTest::newRow("empty") << 0 << 4;
        QTest::newRow("below two runs") << 16383 << 4;
        QTest::newRow("exactly two runs") << 16384 << 4;
        QTest::newRow("one past two runs") << 16385 << 4;
        QTest::newRow("eight uneven runs") << 65536 * 2 + 7 << 4;
        QTest::newRow("eight runs on one thread") << 65536 + 1 << 1;
    }
    void sortAndCopyMatchTheSerialForms()
    {
        QFETCH(int, count);
        QFETCH(int, threads);
        QThreadPool pool;
        pool.setMaxThreadCount(threads);
        std::vector<std::pair<int, int>> items; // (key, position)
        for (int i = 0; i < count; ++i)
            items.emplace_back(int((i * 7919LL) % 97), i);
        const auto byKey = [](const std::pair<int, int> &a, const std::pair<int, int> &b) { return a.first < b.first; };
        std::vector<std::pair<int, int>> expected = items;
        std::stable_sort(expected.begin(), expected.end(), byKey);
        parallelStableSort(items, byKey, &pool);
        QVERIFY(items == expected);

        QList<QString> texts;
        for (const auto &item : expected)
            texts.append(QString::number(item.second));
        std::vector<qsizetype> order(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            order[size_t(i)] = count - 1 - i;
        const QList<QString> copied =
            parallelCopied<QString>(count, [&](qsizetype i) -> const QString & { return texts.at(order[size_t(i)]); }, &pool);
        QCOMPARE(copied.size(), qsizetype(count));
        for (int i = 0; i < count; ++i) {
            if (copied.at(i) != texts.at(count - 1 - i))
                QFAIL(qPrintable(QStringLiteral("copy %1 differs").arg(i)));
        }
    }

    // Each task of a full pool maps on that same pool: with helpers that never
    // get a thread, the callers must do the work themselves.
    void nestedMapsOnAFullPoolFinish()
    {
        QThreadPool pool;
        pool.setMaxThreadCount(2);
        QList<QFuture<int>> outer;
        for (int t = 0; t < 6; ++t)
            outer.append(QtConcurrent::run(&pool, [&pool] {
                QList<int> items(200, 1);
                const QList<int> ones = parallelMapped(items, [](int v) { return v; }, &pool);
                return int(std::accumulate(ones.begin(), ones.end(), 0));
            }));
        QVERIFY(pool.waitForDone(60'000));
        for (QFuture<int> &f : outer)
            QCOMPARE(f.result(), 200);
    }

    // Helpers that start after the loop returned find it closed and leave
    // without touching what the caller has since destroyed.
    void lateHelpersDoNothing()
    {
        QThreadPool pool;
        pool.setMaxThreadCount(3);
        std::atomic<int> calls = 0;
        {
            PoolHold hold(pool);
            parallelFor(100, [&calls](qsizetype) { calls.fetch_add(1); }, &pool);
            QCOMPARE(calls.load(), 100); // all on the calling thread
            hold.release();
        }
        QCOMPARE(calls.load(), 100);
    }

    void anExceptionStopsTheLoopAndReachesTheCaller()
    {
        QThreadPool pool;
        pool.setMaxThreadCount(1); // the caller alone: the order is known
        std::atomic<int> calls = 0;
        bool thrown = false;
        try {
            parallelFor(
                50,
                [&calls](qsizetype i) {
                    calls.fetch_add(1);
                    if (i == 9)
                        throw std::runtime_error("bad item");
                },
                &pool);
        } catch (const std::runtime_error &e) {
            thrown = QByteArray(e.what()) == "bad item";
        }
        QVERIFY(thrown);
        QCOMPARE(calls.load(), 10);
    }
};

QTEST_GUILESS_MAIN(TestParallelMap)
#include "tst_parallelmap.moc"
