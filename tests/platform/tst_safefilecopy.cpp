// The platform's copy, no-replace move and link replacement: what they refuse,
// and that a failure at any step leaves every byte where it was.

#include "platform/EntryIdentity.h"
#include "platform/EntryMove.h"
#include "platform/SafeFileCopy.h"
#include "platform/SymbolicLink.h"
#include "platform/SymbolicLinkWriting.h"
#include "support/FaultPlan.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

using namespace rc;
using namespace rc::platform;
using rc::test::FaultPlan;

namespace {

QByteArray pattern(qint64 size, char seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char(seed + i % 251);
    return bytes;
}

void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Names in the folder that are not the test's own (temporary copies, links).
QStringList leftovers(const QString &folder, const QStringList &expected)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : expected)
        names.removeAll(name);
    return names;
}

} // namespace

class TestSafeFileCopy : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
    }

    void copiesDataTimeAndProgress()
    {
        const QString source = m_dir.filePath("a.mov");
        const QByteArray bytes = pattern(3 * 1024 * 1024 + 17, 'a');
        write(source, bytes);
        const QDateTime old = QDateTime(QDate(2020, 5, 1), QTime(10, 0), Qt::UTC);
        {
            QFile file(source);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
        }

        QList<qint64> reports;
        FileCopyOptions options;
        options.chunkBytes = 1024 * 1024;
        options.onBytesCopied = [&](qint64 n) { reports.append(n); };
        QVERIFY(copyFileData(source, m_dir.filePath("b.mov"), options));
        QCOMPARE(read(m_dir.filePath("b.mov")), bytes);
        QCOMPARE(QFileInfo(m_dir.filePath("b.mov")).lastModified().toUTC(), old);
        QVERIFY(reports.size() >= 2);
        QCOMPARE(reports.last(), bytes.size());
        QCOMPARE(leftovers(m_dir.path(), {"a.mov", "b.mov"}), QStringList());
    }

    void emptyFileCopiesEmpty()
    {
        write(m_dir.filePath("empty"), {});
        QVERIFY(copyFileData(m_dir.filePath("empty"), m_dir.filePath("copy")));
        QCOMPARE(QFileInfo(m_dir.filePath("copy")).size(), 0);
    }

    void refusesBeforeWriting_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<int>("code");
        QTest::newRow("existing destination, no replace") << "existing" << false << EEXIST;
        QTest::newRow("destination is the source path") << "samePath" << true << EINVAL;
        QTest::newRow("destination is another spelling of the source") << "spelling" << true << EINVAL;
        QTest::newRow("destination is a hard link of the source") << "hardLink" << true << EINVAL;
        QTest::newRow("destination is a link to the source") << "linkToSource" << true << EINVAL;
        QTest::newRow("destination is a folder") << "folder" << true << EISDIR;
        QTest::newRow("source is a symbolic link") << "sourceLink" << true << ELOOP;
        QTest::newRow("source is a folder") << "sourceFolder" << true << EISDIR;
    }
    void refusesBeforeWriting()
    {
        QFETCH(QString, setup);
        QFETCH(bool, replace);
        QFETCH(int, code);
        QString source = m_dir.filePath("src/a.mov");
        QString destination = m_dir.filePath("dst/a.mov");
        write(source, "source bytes");
        QDir().mkpath(m_dir.filePath("dst"));
        if (setup == "existing")
            write(destination, "old destination");
        else if (setup == "samePath")
            destination = source;
        else if (setup == "spelling")
            destination = m_dir.filePath("src/../src/./a.mov");
        else if (setup == "hardLink")
            QCOMPARE(::link(QFile::encodeName(source).constData(), QFile::encodeName(destination).constData()), 0);
        else if (setup == "linkToSource")
            QVERIFY(QFile::link(source, destination));
        else if (setup == "folder")
            QDir().mkpath(destination);
        else if (setup == "sourceLink") {
            QVERIFY(QFile::link(source, m_dir.filePath("src/link.mov")));
            source = m_dir.filePath("src/link.mov");
        } else if (setup == "sourceFolder") {
            source = m_dir.filePath("src");
        }
        const QByteArray before = read(destination);
        FileCopyOptions options;
        options.replaceExisting = replace;
        const auto copied = copyFileData(source, destination, options);
        QVERIFY(!copied);
        QCOMPARE(copied.error().code, code);
        QCOMPARE(read(m_dir.filePath("src/a.mov")), QByteArray("source bytes"));
        QCOMPARE(read(destination), before);
        QCOMPARE(leftovers(m_dir.path() + "/dst", {"a.mov"}), QStringList());
    }

    // Every step of a copy, failing in turn: the destination is as it was
    // (absent, or the old file when replacing), the source whole, and no
    // temporary file is left.
    void failureAtEveryStepKeepsEveryByte_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::addColumn<int>("step");
        FaultPlan counting(FileOperation::copy);
        QTemporaryDir dir;
        write(dir.filePath("a"), pattern(5 * 65536, 'q'));
        FileCopyOptions options;
        options.chunkBytes = 65536;
        QVERIFY(copyFileData(dir.filePath("a"), dir.filePath("b"), options));
        const int steps = counting.steps();
        QVERIFY(steps >= 8); // open, create, 6 chunks (the last reads the end), fsync, close, place
        for (bool replace : {false, true})
            for (int step = 1; step <= steps; ++step)
                QTest::addRow("%s, step %d", replace ? "replace" : "new", step) << replace << step;
    }
    void failureAtEveryStepKeepsEveryByte()
    {
        QFETCH(bool, replace);
        QFETCH(int, step);
        const QByteArray bytes = pattern(5 * 65536, 'q');
        write(m_dir.filePath("a"), bytes);
        if (replace)
            write(m_dir.filePath("b"), "the old destination");
        FileCopyOptions options;
        options.chunkBytes = 65536;
        options.replaceExisting = replace;
        FaultPlan plan(FileOperation::copy, step, ENOSPC);
        const auto copied = copyFileData(m_dir.filePath("a"), m_dir.filePath("b"), options);
        QVERIFY(plan.fired());
        QVERIFY(!copied);
        QCOMPARE(copied.error().code, ENOSPC);
        QCOMPARE(read(m_dir.filePath("a")), bytes);
        QCOMPARE(read(m_dir.filePath("b")), replace ? QByteArray("the old destination") : QByteArray("<missing>"));
        QCOMPARE(leftovers(m_dir.path(), {"a", "b"}), QStringList());
    }

    void replaceSwapsInTheNewFile()
    {
        write(m_dir.filePath("a"), "new bytes");
        write(m_dir.filePath("b"), "old bytes");
        FileCopyOptions options;
        options.replaceExisting = true;
        QVERIFY(copyFileData(m_dir.filePath("a"), m_dir.filePath("b"), options));
        QCOMPARE(read(m_dir.filePath("b")), QByteArray("new bytes"));
    }

    // A destination that appears while the data is copied is not overwritten.
    void destinationAppearingDuringCopyIsKept()
    {
        write(m_dir.filePath("a"), pattern(4 * 65536, 'z'));
        FileCopyOptions options;
        options.chunkBytes = 65536;
        options.onBytesCopied = [&](qint64) {
            if (!QFile::exists(m_dir.filePath("b")))
                write(m_dir.filePath("b"), "someone else's");
        };
        const auto copied = copyFileData(m_dir.filePath("a"), m_dir.filePath("b"), options);
        QVERIFY(!copied);
        QCOMPARE(copied.error().code, EEXIST);
        QCOMPARE(read(m_dir.filePath("b")), QByteArray("someone else's"));
        QCOMPARE(leftovers(m_dir.path(), {"a", "b"}), QStringList());
    }

    // A large sparse file: cancelled after the first chunk, nothing of the
    // copy remains and the time taken is one chunk's, not the file's.
    void cancellationMidCopyOfLargeSparseFile()
    {
        const QString source = m_dir.filePath("big.mov");
        {
            QFile file(source);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(qint64(8) << 30)); // 8 GiB, no blocks
        }
        bool cancel = false;
        qint64 seen = 0;
        FileCopyOptions options;
        options.chunkBytes = 4 << 20;
        options.isCancelled = [&] { return cancel; };
        options.onBytesCopied = [&](qint64 n) {
            seen = n;
            cancel = true;
        };
        const auto copied = copyFileData(source, m_dir.filePath("copy.mov"), options);
        QVERIFY(!copied);
        QVERIFY(copied.error().isCancellation());
        QVERIFY(seen > 0 && seen < (qint64(8) << 30));
        QVERIFY(!QFile::exists(m_dir.filePath("copy.mov")));
        QCOMPARE(leftovers(m_dir.path(), {"big.mov"}), QStringList());
    }

    void moveNeverReplaces_data()
    {
        QTest::addColumn<QString>("destinationName");
        QTest::addColumn<bool>("moves");
        QTest::newRow("free name") << "b" << true;
        QTest::newRow("taken name") << "taken" << false;
        QTest::newRow("taken name in another case") << "TAKEN" << true; // case-sensitive volume: a free name
    }
    void moveNeverReplaces()
    {
        QFETCH(QString, destinationName);
        QFETCH(bool, moves);
        write(m_dir.filePath("a"), "moving");
        write(m_dir.filePath("taken"), "resident");
        const auto moved = moveEntryNoReplace(m_dir.filePath("a"), m_dir.filePath(destinationName));
        QCOMPARE(bool(moved), moves);
        QCOMPARE(read(m_dir.filePath("taken")), QByteArray("resident"));
        QCOMPARE(read(m_dir.filePath(moves ? destinationName : "a")), QByteArray("moving"));
        if (!moves)
            QCOMPARE(moved.error().code, EEXIST);
    }

    void moveToAnotherVolumeSaysSo()
    {
        QTemporaryDir other(QStringLiteral("/dev/shm/rc-move-XXXXXX"));
        if (!other.isValid() || isSameVolume(other.filePath("x"), m_dir.filePath("x")))
            QSKIP("no second volume here");
        write(m_dir.filePath("a"), "stay");
        const auto moved = moveEntryNoReplace(m_dir.filePath("a"), other.filePath("a"));
        QVERIFY(!moved);
        QVERIFY(moved.error().isOtherVolume());
        QCOMPARE(read(m_dir.filePath("a")), QByteArray("stay"));
    }

    void replaceSymbolicLink_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("link") << "link" << true;
        QTest::newRow("dangling link") << "dangling" << true;
        QTest::newRow("regular file") << "file" << false;
        QTest::newRow("folder") << "folder" << false;
        QTest::newRow("nothing") << "nothing" << false;
    }
    void replaceSymbolicLink()
    {
        QFETCH(QString, entry);
        QFETCH(bool, replaced);
        const QString path = m_dir.filePath("clip.mov");
        write(m_dir.filePath("old.mov"), "old");
        write(m_dir.filePath("new.mov"), "new");
        if (entry == "link")
            QVERIFY(QFile::link("old.mov", path));
        else if (entry == "dangling")
            QVERIFY(QFile::link("gone.mov", path));
        else if (entry == "file")
            write(path, "real media");
        else if (entry == "folder")
            QDir().mkpath(path);
        const auto result = platform::replaceSymbolicLink(path, m_dir.filePath("new.mov"));
        QCOMPARE(bool(result), replaced);
        if (replaced)
            QCOMPARE(symbolicLinkDestination(path), m_dir.filePath("new.mov"));
        if (entry == "file")
            QCOMPARE(read(path), QByteArray("real media"));
        if (entry == "folder")
            QVERIFY(QFileInfo(path).isDir());
        QCOMPARE(leftovers(m_dir.path(), {"clip.mov", "old.mov", "new.mov"}), QStringList());
    }

    void linkReplacementFailingAtEachStepKeepsTheOldLink_data()
    {
        QTest::addColumn<int>("step");
        QTest::newRow("making the new link") << 1;
        QTest::newRow("swapping it in") << 2;
    }
    void linkReplacementFailingAtEachStepKeepsTheOldLink()
    {
        QFETCH(int, step);
        const QString path = m_dir.filePath("clip.mov");
        write(m_dir.filePath("new.mov"), "new");
        QVERIFY(QFile::link("../elsewhere/old.mov", path));
        FaultPlan plan(FileOperation::link, step);
        QVERIFY(!platform::replaceSymbolicLink(path, m_dir.filePath("new.mov")));
        QVERIFY(plan.fired());
        QCOMPARE(symbolicLinkDestination(path), QStringLiteral("../elsewhere/old.mov"));
        QCOMPARE(leftovers(m_dir.path(), {"clip.mov", "new.mov"}), QStringList());
    }

    void fileReplacedByLinkInOneStep_data()
    {
        QTest::addColumn<int>("step"); // 0: no failure
        QTest::newRow("no failure") << 0;
        QTest::newRow("making the link fails") << 1;
        QTest::newRow("the exchange fails") << 2;
    }
    void fileReplacedByLinkInOneStep()
    {
        QFETCH(int, step);
        const QString path = m_dir.filePath("clip.mov");
        write(path, "original");
        write(m_dir.filePath("copy.mov"), "original");
        FaultPlan plan(FileOperation::link, step);
        const auto result = replaceFileWithSymbolicLink(path, m_dir.filePath("copy.mov"));
        QCOMPARE(bool(result), step == 0);
        if (step == 0)
            QCOMPARE(symbolicLinkDestination(path), m_dir.filePath("copy.mov"));
        else
            QVERIFY(!isSymbolicLink(path));
        QCOMPARE(read(path), QByteArray("original"));
        QCOMPARE(leftovers(m_dir.path(), {"clip.mov", "copy.mov"}), QStringList());
    }

    // A file takes a link's place only while the link is the one the caller
    // read: its destination text unchanged up to the exchange.
    void linkGivesWayToAFileOnlyAsRead_data()
    {
        QTest::addColumn<QString>("change"); // what happens to the link after the caller read it
        QTest::addColumn<bool>("replaced");
        QTest::newRow("unchanged") << "none" << true;
        QTest::newRow("re-pointed before the call") << "before" << false;
        QTest::newRow("re-pointed right before the exchange") << "atExchange" << false;
        QTest::newRow("a real file now") << "file" << false;
    }
    void linkGivesWayToAFileOnlyAsRead()
    {
        QFETCH(QString, change);
        QFETCH(bool, replaced);
        const QString link = m_dir.filePath("clip.mov"), copy = m_dir.filePath("clip.mov.embed_tmp");
        write(m_dir.filePath("old.mov"), "old");
        write(copy, "copy of old");
        QVERIFY(QFile::link("old.mov", link));
        const auto repoint = [&] {
            QVERIFY(QFile::remove(link));
            QVERIFY(QFile::link("new.mov", link));
        };
        if (change == "before")
            repoint();
        if (change == "file") {
            QVERIFY(QFile::remove(link));
            write(link, "real media");
        }
        if (change == "atExchange")
            setFaultInjectorForTesting([&](FileOperation op) {
                if (op == FileOperation::rename)
                    repoint();
                return 0;
            });
        const auto result = replaceSymbolicLinkWithFile(link, copy, QStringLiteral("old.mov"));
        setFaultInjectorForTesting({});
        QCOMPARE(bool(result), replaced);
        if (replaced) {
            QCOMPARE(read(link), QByteArray("copy of old"));
            QVERIFY(!isSymbolicLink(link));
            QCOMPARE(leftovers(m_dir.path(), {"clip.mov", "old.mov"}), QStringList());
            return;
        }
        if (change == "file")
            QCOMPARE(read(link), QByteArray("real media"));
        else
            QCOMPARE(symbolicLinkDestination(link), QStringLiteral("new.mov"));
        QCOMPARE(read(copy), QByteArray("copy of old"));
        QCOMPARE(leftovers(m_dir.path(), {"clip.mov", "old.mov", "clip.mov.embed_tmp"}), QStringList());
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestSafeFileCopy)
#include "tst_safefilecopy.moc"
