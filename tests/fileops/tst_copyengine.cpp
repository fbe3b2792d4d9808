// The copy engine's own promises: what the byte box holds, what a move does
// on one volume and across two, and a cancelled copy of a large sparse file.

#include "fileops/FileCopyEngine.h"
#include "support/FaultPlan.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

#include <cstdio>

using namespace rc;

namespace {

QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class TestCopyEngine : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_env = std::make_unique<test::TestEnvironment>();
        m_a = m_env->root() + "/A";
        m_b = m_env->root() + "/B";
        QDir().mkpath(m_a);
        QDir().mkpath(m_b);
    }
    void cleanup() { m_env.reset(); }

    void boxEndsAtTheFileSize_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::newRow("empty file") << qint64(0);
        QTest::newRow("some bytes") << qint64(300000);
    }
    void boxEndsAtTheFileSize()
    {
        QFETCH(qint64, size);
        test::TestEnvironment::writeFile(m_a + "/clip.mov", size);
        ByteProgressBox box;
        QVERIFY(copyFileWithProgress(m_a + "/clip.mov", m_b + "/clip.mov", false, {}, &box));
        QCOMPARE(box.bytes(), size);
        QCOMPARE(QFileInfo(m_b + "/clip.mov").size(), size);
    }

    void moveOnOneVolumeIsARename()
    {
        test::TestEnvironment::writeFile(m_a + "/clip.mov", 5000);
        ByteProgressBox box;
        int copySteps = 0;
        platform::setFaultInjectorForTesting([&](platform::FileOperation op) {
            copySteps += op == platform::FileOperation::copy;
            return 0;
        });
        QVERIFY(moveFileWithProgress(m_a + "/clip.mov", m_b + "/clip.mov", {}, &box));
        platform::setFaultInjectorForTesting({});
        QCOMPARE(copySteps, 0); // no data copied
        QCOMPARE(box.bytes(), 5000);
        QVERIFY(!QFile::exists(m_a + "/clip.mov"));
    }

    void moveOntoAnExistingFileTouchesNeither()
    {
        test::TestEnvironment::writeFile(m_a + "/clip.mov", 10);
        test::TestEnvironment::writeFile(m_b + "/clip.mov", 20);
        const auto moved = moveFileWithProgress(m_a + "/clip.mov", m_b + "/clip.mov", {}, nullptr);
        QVERIFY(!moved);
        QCOMPARE(moved.error().code, EEXIST);
        QCOMPARE(QFileInfo(m_a + "/clip.mov").size(), 10);
        QCOMPARE(QFileInfo(m_b + "/clip.mov").size(), 20);
    }

    // Two volumes, faked (every rename says EXDEV) or real when this machine
    // has a second one: the data is copied, then the source removed; when
    // that removal fails, the copy stays and the move fails.
    void moveAcrossVolumes_data()
    {
        QTest::addColumn<bool>("realSecondVolume");
        QTest::addColumn<bool>("removalFails");
        QTest::newRow("fake volumes") << false << false;
        QTest::newRow("fake volumes, source cannot be removed") << false << true;
        QTest::newRow("real second volume") << true << false;
    }
    void moveAcrossVolumes()
    {
        QFETCH(bool, realSecondVolume);
        QFETCH(bool, removalFails);
        QTemporaryDir other(QStringLiteral("/dev/shm/rc-engine-XXXXXX"));
        QString destination = m_b + "/clip.mov";
        if (realSecondVolume) {
            if (!other.isValid() || isSameVolume(other.filePath("x"), m_a + "/x"))
                QSKIP("no second volume here");
            destination = other.filePath("clip.mov");
        }
        test::TestEnvironment::writeFile(m_a + "/clip.mov", 70000);
        const QByteArray bytes = read(m_a + "/clip.mov");
        ByteProgressBox box;
        test::FaultPlan plan(removalFails ? std::optional(platform::FileOperation::remove) : std::nullopt,
                             removalFails ? 1 : 0);
        plan.setRenamesCrossVolumes(!realSecondVolume);
        const auto moved = moveFileWithProgress(m_a + "/clip.mov", destination, {}, &box);
        QCOMPARE(bool(moved), !removalFails);
        QCOMPARE(read(destination), bytes);
        QCOMPARE(QFile::exists(m_a + "/clip.mov"), removalFails);
        QCOMPARE(box.bytes(), 70000);
    }

    // Another program saves over the source (a new file renamed over it, or
    // the same bytes' count written again) or removes it while a move across
    // volumes copies it: the source as it is now stays, the complete copy of
    // what was read stays, and the move fails saying the source changed.
    void moveAcrossVolumesKeepsASourceChangedMeanwhile_data()
    {
        QTest::addColumn<bool>("realSecondVolume");
        QTest::addColumn<QString>("change");
        for (bool real : {false, true})
            for (const char *change : {"renamedOver", "rewritten", "unlinked"})
                QTest::addRow("%s, %s", real ? "real second volume" : "fake volumes", change) << real << QString(change);
    }
    void moveAcrossVolumesKeepsASourceChangedMeanwhile()
    {
        QFETCH(bool, realSecondVolume);
        QFETCH(QString, change);
        QTemporaryDir other(QStringLiteral("/dev/shm/rc-engine-XXXXXX"));
        QString destination = m_b + "/clip.mov";
        if (realSecondVolume) {
            if (!other.isValid() || isSameVolume(other.filePath("x"), m_a + "/x"))
                QSKIP("no second volume here");
            destination = other.filePath("clip.mov");
        }
        const QString source = m_a + "/clip.mov";
        test::TestEnvironment::writeFile(source, 70000, 'o');
        {
            QFile file(source); // an old time, so that a rewrite shows whatever the clock's grain
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime(QDate(2020, 5, 1), QTime(10, 0), Qt::UTC), QFileDevice::FileModificationTime));
        }
        const QByteArray old = read(source);
        const QByteArray newer(70000, 'n');
        test::FaultPlan plan;
        plan.setRenamesCrossVolumes(!realSecondVolume);
        bool changed = false;
        plan.setHook([&](const platform::FaultPoint &point) {
            if (changed || point.step != platform::FaultStep::chunk)
                return 0;
            changed = true;
            if (change == "renamedOver") {
                QFile saving(source + ".saving");
                saving.open(QIODevice::WriteOnly);
                saving.write(newer);
                saving.close();
                ::rename(QFile::encodeName(source + ".saving").constData(), QFile::encodeName(source).constData());
            } else if (change == "rewritten") {
                QFile same(source);
                same.open(QIODevice::ReadWrite);
                same.write(newer);
            } else {
                QFile::remove(source);
            }
            return 0;
        });
        const auto moved = moveFileWithProgress(source, destination, {}, nullptr);
        QVERIFY(changed);
        QVERIFY(!moved);
        QVERIFY(moved.error().sourceChanged);
        QCOMPARE(QFileInfo(destination).size(), 70000);
        if (change == "unlinked") {
            QVERIFY(!QFile::exists(source));
            QCOMPARE(read(destination), old);
        } else {
            QCOMPARE(read(source), newer);
        }
        if (change == "renamedOver")
            QCOMPARE(read(destination), old);
    }

    void sameVolume_data()
    {
        QTest::addColumn<QString>("other");
        QTest::addColumn<bool>("same");
        QTest::newRow("two folders of one volume") << "B/x.mov" << true;
        QTest::newRow("a folder that does not exist") << "Missing/x.mov" << false;
    }
    void sameVolume()
    {
        QFETCH(QString, other);
        QFETCH(bool, same);
        QCOMPARE(isSameVolume(m_a + "/x.mov", m_env->root() + "/" + other), same);
    }

    // Cancelled after its first chunk: the copy of an 8 GiB sparse file ends
    // with the cancellation at once, leaves nothing at the destination, and
    // the box shows how far it got.
    void cancellingALargeSparseCopy()
    {
        {
            QFile file(m_a + "/huge.mov");
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(qint64(8) << 30));
        }
        ByteProgressBox box;
        CancellationToken cancel;
        int chunks = 0;
        test::FaultPlan plan;
        plan.setHook([&](const platform::FaultPoint &point) {
            if (point.step == platform::FaultStep::chunk && ++chunks == 2)
                cancel.cancel(); // the first chunk is written
            return 0;
        });
        const auto copied = copyFileWithProgress(m_a + "/huge.mov", m_b + "/huge.mov", false, cancel, &box);
        QVERIFY(!copied);
        QVERIFY(copied.error().isCancellation());
        QVERIFY(box.bytes() > 0 && box.bytes() < (qint64(8) << 30));
        QCOMPARE(QDir(m_b).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

private:
    std::unique_ptr<test::TestEnvironment> m_env;
    QString m_a, m_b;
};

QTEST_GUILESS_MAIN(TestCopyEngine)
#include "tst_copyengine.moc"
