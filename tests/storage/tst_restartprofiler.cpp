#include "storage/P2RestartProfiler.h"
#include "storage/StorageFacade.h"
#include "support/FakeClock.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QThread>
#include <QtTest>

#include <memory>
#include <vector>

using namespace rc;
using namespace std::chrono_literals;

namespace {

QString profilePath()
{
    return storageFileURL(QString::fromLatin1(P2RestartProfiler::kFileName));
}

QJsonObject readProfile()
{
    QFile file(profilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

class TestRestartProfiler : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_env = std::make_unique<test::TestEnvironment>();
        resetGlobalFactoryResetFlagForTesting();
    }
    void cleanup()
    {
        resetGlobalFactoryResetFlagForTesting();
        m_env.reset();
    }

    void sessionIdIsEightUpperCaseHexDigits()
    {
        test::FakeClock clock;
        P2RestartProfiler profiler(clock);
        QVERIFY(QRegularExpression("^[0-9A-F]{8}$").match(profiler.sessionId()).hasMatch());
    }

    void spansMeasureFromTheLatestBegin()
    {
        test::FakeClock clock;
        P2RestartProfiler profiler(clock);
        profiler.end("never.begun");
        profiler.begin("span");
        clock.advance(1000ms);
        profiler.begin("span"); // restarts the span
        clock.advance(250ms);
        profiler.end("span");
        profiler.end("span"); // already ended

        const auto events = profiler.events();
        QCOMPARE(events.size(), 5);
        QCOMPARE(events[0].type, ProfileEvent::EventType::End);
        QVERIFY(!events[0].duration);
        QCOMPARE(events[3].duration, std::optional<double>(0.25));
        QCOMPARE(events[3].elapsed, 1.25);
        QVERIFY(!events[4].duration);
    }

    void flushWritesTheWholeRecordSortedAndPretty()
    {
        test::FakeClock clock;
        P2RestartProfiler profiler(clock);
        profiler.mark("bootstrap.ready");
        profiler.mark("with.context", {{"a", "1"}});
        profiler.begin("preload");
        clock.advance(1500ms);
        profiler.end("preload", {{"entries", "3"}});
        clock.advance(500ms);
        profiler.flush();

        QFile file(profilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY2(bytes.contains("\n    \"eventCount\""), "pretty-printed");
        QVERIFY(bytes.indexOf("\"eventCount\"") < bytes.indexOf("\"events\""));
        QVERIFY(bytes.indexOf("\"sessionStart\"") < bytes.indexOf("\"totalDuration\""));

        const QJsonObject root = QJsonDocument::fromJson(bytes).object();
        QCOMPARE(root.value("eventCount").toInt(), 4);
        QCOMPARE(root.value("sessionId").toString(), profiler.sessionId());
        QCOMPARE(root.value("sessionStart").toString(), QString("2026-01-01T12:00:00Z"));
        QCOMPARE(root.value("totalDuration").toDouble(), 2.0);

        const QJsonArray events = root.value("events").toArray();
        QCOMPARE(events.size(), 4);
        const QJsonObject plain = events[0].toObject();
        QCOMPARE(plain.keys(), (QStringList{"elapsed", "name", "timestamp", "type"}));
        QCOMPARE(plain.value("type").toString(), QString("mark"));
        QCOMPARE(events[1].toObject().value("context").toObject(), (QJsonObject{{"a", "1"}}));
        QCOMPARE(events[2].toObject().value("type").toString(), QString("begin"));
        const QJsonObject ended = events[3].toObject();
        QCOMPARE(ended.value("type").toString(), QString("end"));
        QCOMPARE(ended.value("duration").toDouble(), 1.5);
        QCOMPARE(ended.value("timestamp").toString(), QString("2026-01-01T12:00:01Z"));
    }

    void nothingIsWrittenWithoutEventsOrDuringAFactoryReset_data()
    {
        QTest::addColumn<bool>("recordEvent");
        QTest::addColumn<bool>("factoryReset");
        QTest::newRow("no events") << false << false;
        QTest::newRow("factory reset with events") << true << true;
    }
    void nothingIsWrittenWithoutEventsOrDuringAFactoryReset()
    {
        QFETCH(bool, recordEvent);
        QFETCH(bool, factoryReset);
        QVERIFY(QDir().mkpath(storageFolderPath()));
        QFile older(profilePath());
        QVERIFY(older.open(QIODevice::WriteOnly));
        older.write("older");
        older.close();

        test::FakeClock clock;
        P2RestartProfiler profiler(clock);
        if (recordEvent)
            profiler.mark("m");
        if (factoryReset)
            setGlobalFactoryResetInProgress();
        profiler.flush();

        QVERIFY(older.open(QIODevice::ReadOnly));
        QCOMPARE(older.readAll(), QByteArray("older"));
    }

    void factoryResetDoesNotRecreateTheStorageFolder()
    {
        test::FakeClock clock;
        P2RestartProfiler profiler(clock);
        profiler.mark("m");
        setGlobalFactoryResetInProgress();
        profiler.flush();
        QVERIFY(!QFileInfo::exists(storageFolderPath()));
    }

    void eachFlushWritesEveryEventAgain()
    {
        test::FakeClock clock;
        P2RestartProfiler profiler(clock);
        profiler.mark("first");
        profiler.flush();
        QCOMPARE(readProfile().value("eventCount").toInt(), 1);
        profiler.mark("second");
        profiler.flush();
        const QJsonObject root = readProfile();
        QCOMPARE(root.value("eventCount").toInt(), 2);
        QCOMPARE(root.value("events").toArray()[0].toObject().value("name").toString(), QString("first"));
    }

    void recordingFromManyThreadsLosesNothing()
    {
        test::FakeClock clock;
        P2RestartProfiler profiler(clock);
        std::vector<std::unique_ptr<QThread>> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back(QThread::create([&profiler, t] {
                for (int i = 0; i < 500; ++i) {
                    const QString span = QStringLiteral("span.%1").arg(t);
                    profiler.begin(span);
                    profiler.end(span);
                    if (i % 100 == 0)
                        profiler.flush();
                }
            }));
            threads.back()->start();
        }
        for (auto &thread : threads)
            QVERIFY(thread->wait(10000));
        QCOMPARE(profiler.events().size(), 4 * 500 * 2);
        for (const ProfileEvent &event : profiler.events())
            if (event.type == ProfileEvent::EventType::End)
                QVERIFY(event.duration.has_value());
        profiler.flush();
        QCOMPARE(readProfile().value("eventCount").toInt(), 4000);
    }

private:
    std::unique_ptr<test::TestEnvironment> m_env;
};

QTEST_GUILESS_MAIN(TestRestartProfiler)
#include "tst_restartprofiler.moc"
