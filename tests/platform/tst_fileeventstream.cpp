#include "platform/FileEventStream.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <memory>

using namespace rc;
using namespace rc::platform;
using namespace std::chrono_literals;

namespace {

constexpr auto kLatency = 40ms;

QString makeFolder(const QString &path)
{
    QDir().mkpath(path);
    return path;
}

// Every event delivered, with the batches they came in.
struct Recorder {
    QList<QList<FileEvent>> batches;

    explicit Recorder(FileEventStream &stream)
    {
        QObject::connect(&stream, &FileEventStream::eventsArrived,
                         [this](const QList<FileEvent> &batch) { batches.append(batch); });
    }
    std::optional<FileEvent> find(const QString &path) const
    {
        for (const auto &batch : batches)
            for (const FileEvent &event : batch)
                if (event.path == path)
                    return event;
        return std::nullopt;
    }
    bool has(const QString &path) const { return find(path).has_value(); }
};

bool startAndWait(FileEventStream &stream)
{
    if (!stream.start())
        return false;
    QSignalSpy ready(&stream, &FileEventStream::ready);
    return stream.isReady() || ready.wait(5000);
}

// Writes a file into a watched folder and waits until `recorder` has it; its
// path, or nothing when it never came. The kernel queues a stream's events in
// the order they happen, so once the marker has arrived, so has everything
// done before it: nothing later can still belong to the earlier actions.
QString awaitMarker(const Recorder &recorder, const QString &folder)
{
    static int serial = 0;
    const QString marker = test::TestEnvironment::writeFile(folder + QStringLiteral("/marker-%1").arg(++serial), 1);
    return QTest::qWaitFor([&] { return recorder.has(marker); }, 5000) ? marker : QString();
}

// The paths of the batches from `first` on.
QStringList pathsFrom(const Recorder &recorder, qsizetype first)
{
    QStringList paths;
    for (qsizetype i = first; i < recorder.batches.size(); ++i)
        for (const FileEvent &event : recorder.batches.at(i))
            paths.append(event.path);
    return paths;
}

} // namespace

class FileEventStreamTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_env = std::make_unique<test::TestEnvironment>(); }
    void cleanup() { m_env.reset(); }

    void changesDeepInsideTheTreeArriveWithTheirFlags()
    {
        const QString root = makeFolder(m_env->root() + "/Lib.fcpbundle");
        makeFolder(root + "/Day 1/Render Files/High Quality Media");
        FileEventStream stream({root}, kLatency);
        Recorder recorder(stream);
        QVERIFY(startAndWait(stream));
        QVERIFY(stream.watchCount() >= 4);

        const QString file = root + "/Day 1/Render Files/High Quality Media/r1.mov";
        test::TestEnvironment::writeFile(file, 100);
        QTRY_VERIFY(recorder.has(file));
        const FileEvent event = *recorder.find(file);
        QVERIFY(event.flags.testFlag(FileEvent::Flag::created));
        QVERIFY(event.flags.testFlag(FileEvent::Flag::modified));
        QVERIFY(!event.flags.testFlag(FileEvent::Flag::isDirectory));

        QVERIFY(QFile::remove(file));
        QTRY_VERIFY(recorder.batches.size() >= 2);
        QVERIFY(recorder.batches.last().first().flags.testFlag(FileEvent::Flag::removed));
    }

    // A folder made (with contents) faster than its watch could be placed
    // still has its contents reported, and later changes inside it arrive.
    void newFoldersAreWatchedAndTheirContentsReported()
    {
        const QString root = makeFolder(m_env->root() + "/root");
        FileEventStream stream({root}, kLatency);
        Recorder recorder(stream);
        QVERIFY(startAndWait(stream));

        makeFolder(root + "/New Event/Original Media");
        const QString early = test::TestEnvironment::writeFile(root + "/New Event/Original Media/a.mov", 10);
        QTRY_VERIFY(recorder.has(early));
        QVERIFY(recorder.find(root + "/New Event")->flags.testFlag(FileEvent::Flag::isDirectory));

        const QString late = test::TestEnvironment::writeFile(root + "/New Event/Original Media/b.mov", 10);
        QTRY_VERIFY(recorder.has(late));
    }

    // Events inside one window come as one batch, one entry per path.
    void aBurstIsOneBatchWithOneEntryPerPath()
    {
        const QString root = makeFolder(m_env->root() + "/root");
        FileEventStream stream({root}, 150ms);
        Recorder recorder(stream);
        QVERIFY(startAndWait(stream));

        QFile file(root + "/clip.mov");
        QVERIFY(file.open(QIODevice::WriteOnly));
        for (int i = 0; i < 20; ++i) {
            file.write("0123456789");
            file.flush();
        }
        file.close();
        test::TestEnvironment::writeFile(root + "/other.mov", 5);
        QTRY_COMPARE(recorder.batches.size(), 1);
        const QString marker = awaitMarker(recorder, root); // nothing of the burst trickles in after its window
        QVERIFY(!marker.isEmpty());
        QCOMPARE(pathsFrom(recorder, 1), QStringList{marker});
        const QList<FileEvent> batch = recorder.batches.first();
        QCOMPARE(batch.size(), 2);
        QCOMPARE(batch.at(0).path, root + "/clip.mov");
        QCOMPARE(batch.at(1).path, root + "/other.mov");
    }

    void nothingIsDeliveredAfterStop()
    {
        const QString root = makeFolder(m_env->root() + "/root");
        FileEventStream stream({root}, kLatency);
        Recorder recorder(stream);
        // A second stream on the same folder is the marker: with twice the
        // window, its batch comes after any the first could still deliver.
        FileEventStream witness({root}, 2 * kLatency);
        Recorder witnessed(witness);
        QVERIFY(startAndWait(stream));
        QVERIFY(startAndWait(witness));
        test::TestEnvironment::writeFile(root + "/a.mov", 5);
        QCoreApplication::processEvents(); // the stream reads it and starts its window
        stream.stop(); // drops the batch still gathering
        QVERIFY(!stream.isRunning());
        const QString later = test::TestEnvironment::writeFile(root + "/b.mov", 5);
        QTRY_VERIFY(witnessed.has(later));
        QVERIFY(recorder.batches.isEmpty());
        QCOMPARE(stream.watchCount(), 0);
    }

    // A folder of the media root that does not exist yet is watched once it appears.
    void aMissingRootIsAwaitedInItsParent()
    {
        const QString mediaRoot = makeFolder(m_env->root() + "/Media Root");
        const QString awaited = mediaRoot + "/Final Cut Original Media";
        FileEventStream stream({awaited}, kLatency);
        Recorder recorder(stream);
        QVERIFY(startAndWait(stream));
        QCOMPARE(stream.watchCount(), 0);

        test::TestEnvironment::writeFile(mediaRoot + "/unrelated.txt", 5); // not watched
        makeFolder(awaited);
        QTRY_VERIFY(recorder.has(awaited));
        const QString clip = test::TestEnvironment::writeFile(awaited + "/Lib/clip.mov", 5);
        QTRY_VERIFY(recorder.has(clip));
        QVERIFY(!recorder.has(mediaRoot + "/unrelated.txt"));
    }

    // A folder moved out of the tree is no longer reported under its old path.
    void aFolderMovedAwayIsNoLongerReported()
    {
        const QString root = makeFolder(m_env->root() + "/root");
        const QString inside = makeFolder(root + "/Event");
        const QString outside = m_env->root() + "/moved";
        FileEventStream stream({root}, kLatency);
        Recorder recorder(stream);
        QVERIFY(startAndWait(stream));

        QVERIFY(QDir().rename(inside, outside));
        QTRY_VERIFY(recorder.has(inside));
        QVERIFY(recorder.find(inside)->flags.testFlag(FileEvent::Flag::renamed));
        const qsizetype before = recorder.batches.size();
        test::TestEnvironment::writeFile(outside + "/later.mov", 5);
        const QString marker = awaitMarker(recorder, root);
        QVERIFY(!marker.isEmpty());
        QCOMPARE(pathsFrom(recorder, before), QStringList{marker});
    }

    // Dropping the watches of a folder that left keeps those of a sibling
    // whose name starts the same: its later changes, deep down too, arrive.
    void aSiblingOfAFolderMovedAwayIsStillWatched()
    {
        const QString root = makeFolder(m_env->root() + "/root");
        const QString moved = makeFolder(root + "/Event");
        const QString sibling = makeFolder(root + "/Event 2/Original Media");
        FileEventStream stream({root}, kLatency);
        Recorder recorder(stream);
        QVERIFY(startAndWait(stream));
        const int watches = stream.watchCount();

        QVERIFY(QDir().rename(moved, m_env->root() + "/moved"));
        QTRY_VERIFY(recorder.has(moved));
        QCOMPARE(stream.watchCount(), watches - 1); // dropped as the move was read
        const QString deep = test::TestEnvironment::writeFile(sibling + "/late.mov", 5);
        const QString shallow = test::TestEnvironment::writeFile(root + "/Event 2/late.mov", 5);
        QVERIFY(!awaitMarker(recorder, root).isEmpty());
        QVERIFY(recorder.has(deep));
        QVERIFY(recorder.has(shallow));
    }

    // More events than the kernel queues before the owner reads them: the
    // stream says "everything below the root may have changed".
    void anOverflowReportsTheRootsAsChangedThroughout()
    {
        QFile limitFile(QStringLiteral("/proc/sys/fs/inotify/max_queued_events"));
        if (!limitFile.open(QIODevice::ReadOnly))
            QSKIP("the kernel's event queue limit cannot be read");
        const int limit = limitFile.readAll().trimmed().toInt();
        if (limit <= 0 || limit > 100000)
            QSKIP("the kernel's event queue is too large to fill in a test");

        const QString root = makeFolder(m_env->root() + "/root");
        const QString sub = makeFolder(root + "/Render Files");
        FileEventStream stream({root, sub}, kLatency);
        Recorder recorder(stream);
        QVERIFY(startAndWait(stream));
        // No event loop turn while these are made: the queue fills up. Each
        // empty file gives at least a create and a close-write event.
        for (int i = 0; i < limit / 2 + 100; ++i) {
            QFile file(sub + QStringLiteral("/f%1").arg(i));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QTRY_VERIFY(recorder.has(root));
        QVERIFY(recorder.find(root)->flags.testFlag(FileEvent::Flag::mustScanSubdirs));
        QVERIFY(recorder.find(sub)->flags.testFlag(FileEvent::Flag::mustScanSubdirs));
    }

    void aRemovedRootIsReportedAsChanged()
    {
        const QString root = makeFolder(m_env->root() + "/root");
        FileEventStream stream({root}, kLatency);
        Recorder recorder(stream);
        QVERIFY(startAndWait(stream));
        QVERIFY(QDir(root).removeRecursively());
        QTRY_VERIFY(recorder.has(root));
        QVERIFY(recorder.find(root)->flags.testFlag(FileEvent::Flag::rootChanged));
    }

private:
    std::unique_ptr<test::TestEnvironment> m_env;
};

QTEST_GUILESS_MAIN(FileEventStreamTest)
#include "tst_fileeventstream.moc"
