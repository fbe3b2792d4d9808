// The platform's copy, no-replace move and link replacement: what they refuse,
// and that a failure at any step leaves every byte where it was.

#include "platform/EntryIdentity.h"
#include "platform/EntryMove.h"
#include "platform/SafeFileCopy.h"
#include "platform/SymbolicLink.h"
#include "platform/SymbolicLinkWriting.h"
#include "support/FaultPlan.h"
#include "support/WholeFileCopy.h"


#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <functional>
#include <cerrno>

#include <csignal>

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The error the next fsync calls of this program give, 0 for the real call.
// The fault hook answers in place of a call; this one is the call itself,
// so a copy that ignored what fsync said would place its file regardless.
std::atomic<int> g_fsyncError = 0;
// Told of every fsync call before it is made, when set (one test at a time).
std::function<void(int fd)> g_fsyncWatch;

} // namespace

extern "C" int fsync(int fd)
{
    if (g_fsyncWatch)
        g_fsyncWatch(fd);
    if (const int error = g_fsyncError.load()) {
        errno = error;
        return -1;
    }
    return int(::syscall(SYS_fsync, fd));
}

using namespace rc;
using namespace rc::platform;
using rc::test::copyFileData;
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
        options.writebackBytes = 2 * 65536;
        QVERIFY(copyFileData(dir.filePath("a"), dir.filePath("b"), options));
        const int steps = counting.steps();
        QVERIFY(steps >= 10); // open, create, 6 chunks (the last reads the end), 2 writebacks, fsync, close, place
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
        options.writebackBytes = 2 * 65536;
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

    // The steps a copy must not pass over when they fail for real, by name:
    // the data is renamed into place only after its fsync and its close said
    // yes, and a refused writeback ends the copy at once.
    void namedStepFailureIsTheCopysFailure_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("code");
        QTest::newRow("fsync fails") << int(FaultStep::sync) << EIO;
        QTest::newRow("close fails (NFS lost write)") << int(FaultStep::close) << EIO;
        QTest::newRow("writeback finds the disk full") << int(FaultStep::writeback) << ENOSPC;
        QTest::newRow("rename into place fails") << int(FaultStep::place) << EIO;
    }
    void namedStepFailureIsTheCopysFailure()
    {
        QFETCH(int, step);
        QFETCH(int, code);
        const QByteArray bytes = pattern(6 * 65536, 'w');
        write(m_dir.filePath("a"), bytes);
        write(m_dir.filePath("b"), "the old destination");
        FaultPlan plan;
        plan.setHook([&](const FaultPoint &point) { return int(point.step) == step ? code : 0; });
        FileCopyOptions options;
        options.chunkBytes = 65536;
        options.writebackBytes = 2 * 65536;
        options.replaceExisting = true;
        const auto copied = copyFileData(m_dir.filePath("a"), m_dir.filePath("b"), options);
        QVERIFY(plan.fired());
        QVERIFY(!copied);
        QCOMPARE(copied.error().code, code);
        QCOMPARE(read(m_dir.filePath("b")), QByteArray("the old destination"));
        QCOMPARE(leftovers(m_dir.path(), {"a", "b"}), QStringList());
    }

    // The real fsync of the copy's data fails: the copy fails with its
    // error, nothing is placed and no temporary is left.
    void aFailingFsyncFailsTheCopy_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::addColumn<int>("code");
        QTest::newRow("over the old destination, an input/output error") << true << EIO;
        QTest::newRow("under a new name, the disk full") << false << ENOSPC;
    }
    void aFailingFsyncFailsTheCopy()
    {
        QFETCH(bool, replace);
        QFETCH(int, code);
        const QByteArray bytes = pattern(3 * 65536, 'f');
        write(m_dir.filePath("a"), bytes);
        if (replace)
            write(m_dir.filePath("b"), "the old destination");
        FileCopyOptions options;
        options.chunkBytes = 65536;
        options.replaceExisting = replace;
        g_fsyncError = code;
        const auto copied = copyFileData(m_dir.filePath("a"), m_dir.filePath("b"), options);
        g_fsyncError = 0;
        QVERIFY(!copied);
        QCOMPARE(copied.error().code, code);
        QCOMPARE(read(m_dir.filePath("b")), replace ? QByteArray("the old destination") : QByteArray("<missing>"));
        QCOMPARE(read(m_dir.filePath("a")), bytes);
        QCOMPARE(leftovers(m_dir.path(), replace ? QStringList{"a", "b"} : QStringList{"a"}), QStringList());
    }

    // The name a copy takes is as durable as its bytes: the folder it is
    // renamed in is synced, by that folder's own descriptor, once the name
    // stands there, with or without a folder held for the run.
    void aCopysNameIsSyncedByItsFolderAfterTheRename_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::addColumn<bool>("held");
        QTest::newRow("under a new name") << false << false;
        QTest::newRow("over the old destination") << true << false;
        QTest::newRow("under a new name, in a folder held for the run") << false << true;
    }
    void aCopysNameIsSyncedByItsFolderAfterTheRename()
    {
        QFETCH(bool, replace);
        QFETCH(bool, held);
        const QString folder = m_dir.filePath("Dest");
        const QString destination = folder + "/b";
        write(m_dir.filePath("a"), pattern(3 * 65536, 'n'));
        if (replace)
            write(destination, "the old destination");
        else
            QDir().mkpath(folder);
        const auto folderId = entryIdentity(folder);
        QVERIFY(folderId);
        bool folderSyncedWithName = false;
        g_fsyncWatch = [&](int fd) {
            struct stat info {};
            if (::fstat(fd, &info) != 0 || EntryIdentity{quint64(info.st_dev), quint64(info.st_ino)} != *folderId)
                return;
            folderSyncedWithName = folderSyncedWithName || read(destination) == pattern(3 * 65536, 'n');
        };
        FileCopyOptions options;
        options.replaceExisting = replace;
        if (held)
            options.folder = *HeldFolder::open(folder);
        const auto copied = copyFileData(m_dir.filePath("a"), destination, options);
        g_fsyncWatch = nullptr;
        QVERIFY(copied);
        QVERIFY(folderSyncedWithName);
    }

    // Between two file systems the copy goes through buffers and leaves its
    // writeback to the kernel; what it promises stays: every byte is synced
    // and the close checked before the copy takes its name, and a failure
    // there keeps the old destination and leaves no temporary.
    void aCopyToAnotherFileSystemIsSyncedBeforeItsName_data()
    {
        QTest::addColumn<int>("step"); // the failing step; 0: none fails
        QTest::addColumn<int>("code");
        QTest::newRow("all goes well") << 0 << 0;
        QTest::newRow("fsync fails") << int(FaultStep::sync) << EIO;
        QTest::newRow("close fails (NFS lost write)") << int(FaultStep::close) << EIO;
        QTest::newRow("rename into place fails") << int(FaultStep::place) << EIO;
        QTest::newRow("a chunk finds the disk full") << int(FaultStep::chunk) << ENOSPC;
    }
    void aCopyToAnotherFileSystemIsSyncedBeforeItsName()
    {
        QFETCH(int, step);
        QFETCH(int, code);
        QTemporaryDir other(QStringLiteral("/dev/shm/rc-copy-XXXXXX"));
        if (!other.isValid() || isSameVolume(other.filePath("x"), m_dir.filePath("x")))
            QSKIP("no second file system here");
        const QByteArray bytes = pattern(6 * 65536, 'x');
        write(m_dir.filePath("a"), bytes);
        write(other.filePath("b"), "the old destination");
        QList<FaultStep> steps;
        FaultPlan plan;
        plan.setHook([&](const FaultPoint &point) {
            steps.append(point.step);
            return int(point.step) == step ? code : 0;
        });
        FileCopyOptions options;
        options.chunkBytes = 65536;
        options.writebackBytes = 2 * 65536;
        options.replaceExisting = true;
        const auto copied = copyFileData(m_dir.filePath("a"), other.filePath("b"), options);
        QCOMPARE(read(m_dir.filePath("a")), bytes);
        QCOMPARE(leftovers(other.path(), {"b"}), QStringList());
        if (step != 0) {
            QVERIFY(!copied);
            QCOMPARE(copied.error().code, code);
            QCOMPARE(read(other.filePath("b")), QByteArray("the old destination"));
            return;
        }
        QVERIFY(copied);
        QCOMPARE(read(other.filePath("b")), bytes);
        QVERIFY(!steps.contains(FaultStep::writeback));
        const qsizetype synced = steps.indexOf(FaultStep::sync);
        QVERIFY(synced >= 0);
        QVERIFY(synced < steps.indexOf(FaultStep::close));
        QVERIFY(steps.indexOf(FaultStep::close) < steps.indexOf(FaultStep::place));
    }

    // The first half of a copy may finish before the second half of the last
    // one: each temporary stays its own, the last one's failure touches
    // nothing of the next, and a pending copy dropped unplaced leaves nothing.
    void pendingCopiesAreIndependent()
    {
        write(m_dir.filePath("a"), pattern(3 * 65536, 'a'));
        write(m_dir.filePath("b"), pattern(2 * 65536, 'b'));
        FileCopyOptions options;
        options.chunkBytes = 65536;
        auto first = startFileCopy(m_dir.filePath("a"), m_dir.filePath("copies/a"), options);
        QVERIFY(!first); // no such folder
        QDir().mkpath(m_dir.filePath("copies"));
        first = startFileCopy(m_dir.filePath("a"), m_dir.filePath("copies/a"), options);
        auto second = startFileCopy(m_dir.filePath("b"), m_dir.filePath("copies/b"), options);
        QVERIFY(first && second);
        QCOMPARE(first->bytesCopied(), 3 * 65536);
        QCOMPARE(first->sourceVersion(), *fileVersion(m_dir.filePath("a")));
        QCOMPARE(leftovers(m_dir.filePath("copies"), {}).size(), 2); // two temporaries, no names yet
        {
            FaultPlan plan;
            plan.setHook([](const FaultPoint &point) { return point.step == FaultStep::sync ? EIO : 0; });
            QVERIFY(!first->place(false));
        }
        QVERIFY(second->place(false));
        QVERIFY(!QFile::exists(m_dir.filePath("copies/a")));
        QCOMPARE(read(m_dir.filePath("copies/b")), pattern(2 * 65536, 'b'));
        { auto dropped = startFileCopy(m_dir.filePath("a"), m_dir.filePath("copies/c"), options); QVERIFY(dropped); }
        QCOMPARE(leftovers(m_dir.filePath("copies"), {"b"}), QStringList());
    }

    // The destination folder renamed away while the copy runs: the copy
    // cannot reach its name, and its temporary goes from the folder under
    // its new name too, whether the copy fails at its place or is dropped.
    void aFolderRenamedAwayKeepsNoPartial_data()
    {
        QTest::addColumn<bool>("place");
        QTest::newRow("placed") << true;
        QTest::newRow("dropped") << false;
    }
    void aFolderRenamedAwayKeepsNoPartial()
    {
        QFETCH(bool, place);
        write(m_dir.filePath("a"), pattern(3 * 65536, 'r'));
        QDir().mkpath(m_dir.filePath("Dest"));
        FileCopyOptions options;
        options.chunkBytes = 65536;
        auto pending = startFileCopy(m_dir.filePath("a"), m_dir.filePath("Dest/a"), options);
        QVERIFY(pending);
        QVERIFY(QDir().rename(m_dir.filePath("Dest"), m_dir.filePath("Renamed")));
        QCOMPARE(leftovers(m_dir.filePath("Renamed"), {}).size(), 1);
        if (place)
            QVERIFY(!pending->place(false));
        else
            pending->discard();
        QCOMPARE(leftovers(m_dir.filePath("Renamed"), {}), QStringList());
        QVERIFY(!QFile::exists(m_dir.filePath("Dest/a")));
    }

    // A cancel that comes after the last chunk, while the data is synced,
    // still keeps the copy from its name.
    void cancelBetweenCopyAndRenamePlacesNothing()
    {
        write(m_dir.filePath("a"), pattern(2 * 65536, 'c'));
        write(m_dir.filePath("b"), "the old destination");
        bool cancel = false;
        FaultPlan plan;
        plan.setHook([&](const FaultPoint &point) {
            if (point.step == FaultStep::sync)
                cancel = true;
            return 0;
        });
        FileCopyOptions options;
        options.replaceExisting = true;
        options.isCancelled = [&] { return cancel; };
        const auto copied = copyFileData(m_dir.filePath("a"), m_dir.filePath("b"), options);
        QVERIFY(!copied);
        QVERIFY(copied.error().isCancellation());
        QCOMPARE(read(m_dir.filePath("b")), QByteArray("the old destination"));
        QCOMPARE(leftovers(m_dir.path(), {"a", "b"}), QStringList());
    }

    // The version handed back is the one that was read: a save over the
    // source's path during the copy leaves the copy and the version of the
    // old file, unlike what now stands at the path.
    void copiedVersionIsTheFileThatWasRead()
    {
        write(m_dir.filePath("a"), pattern(4 * 65536, 'o'));
        const auto before = fileVersion(m_dir.filePath("a"));
        FaultPlan plan;
        bool saved = false;
        plan.setHook([&](const FaultPoint &point) {
            if (point.step == FaultStep::chunk && !saved) {
                saved = true;
                write(m_dir.filePath("a.new"), "the newer save");
                QFile::remove(m_dir.filePath("a"));
                QFile::rename(m_dir.filePath("a.new"), m_dir.filePath("a"));
            }
            return 0;
        });
        FileCopyOptions options;
        options.chunkBytes = 65536;
        FileVersion copied;
        QVERIFY(copyFileData(m_dir.filePath("a"), m_dir.filePath("b"), options, &copied));
        QCOMPARE(copied, *before);
        QVERIFY(fileVersion(m_dir.filePath("a")) != copied);
        QCOMPARE(read(m_dir.filePath("b")), pattern(4 * 65536, 'o'));
    }

    // What the folder cleaning removes: only this program's own temporary
    // copies that nobody writes any more. Each row puts one entry beside a
    // real file and says whether it goes.
    void staleTemporariesOnlyOurs_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind"); // file, link, folder, locked, live
        QTest::addColumn<bool>("removed");
        QTest::newRow("left by a killed copy") << ".clip.mov.rc-partial-3fa2c" << "file" << true;
        QTest::newRow("left by a killed copy of a run") << ".clip.mov.rc-partial-1a2b3c4d-3fa2c" << "file" << true;
        QTest::newRow("a run's token of seven digits") << ".clip.mov.rc-partial-1a2b3c4-3fa2c" << "file" << false;
        QTest::newRow("one hex digit") << ".clip.mov.rc-partial-0" << "file" << true;
        QTest::newRow("no leading dot") << "clip.mov.rc-partial-3fa2c" << "file" << false;
        QTest::newRow("not hexadecimal") << ".clip.mov.rc-partial-3fz2c" << "file" << false;
        QTest::newRow("no suffix") << ".clip.mov.rc-partial-" << "file" << false;
        QTest::newRow("something after the suffix") << ".clip.mov.rc-partial-3fa2c.bak" << "file" << false;
        QTest::newRow("upper-case suffix") << ".clip.mov.rc-partial-3FA2C" << "file" << false;
        QTest::newRow("a replaced file set aside") << ".clip.mov.rc-replaced-1a2b3c4d" << "file" << false;
        QTest::newRow("another program's temporary") << ".clip.mov.partial" << "file" << false;
        QTest::newRow("our name on a link") << ".clip.mov.rc-partial-3fa2c" << "link" << false;
        QTest::newRow("our name on a folder") << ".clip.mov.rc-partial-3fa2c" << "folder" << false;
        QTest::newRow("another process still writes it") << ".clip.mov.rc-partial-3fa2c" << "locked" << false;
        QTest::newRow("a copy of this process writes it") << "" << "live" << false;
    }
    void staleTemporariesOnlyOurs()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(bool, removed);
        const QString folder = m_dir.filePath("Dest");
        write(folder + "/clip.mov", "finished copy");
        write(m_dir.filePath("elsewhere"), "linked");
        int lockFd = -1;
        std::optional<PendingFileCopy> live;
        if (kind == "file" || kind == "locked") {
            write(folder + "/" + name, "partial bytes");
            if (kind == "locked") {
                // Another open file description holds the lock, as another
                // process's copy would.
                lockFd = ::open(QFile::encodeName(folder + "/" + name).constData(), O_RDONLY);
                QCOMPARE(::flock(lockFd, LOCK_EX | LOCK_NB), 0);
            }
        } else if (kind == "link") {
            QVERIFY(QFile::link(m_dir.filePath("elsewhere"), folder + "/" + name));
        } else if (kind == "folder") {
            QDir().mkpath(folder + "/" + name);
        } else if (kind == "live") {
            write(m_dir.filePath("source"), "being copied");
            auto started = startFileCopy(m_dir.filePath("source"), m_dir.filePath("Dest/../Dest/new.mov"));
            QVERIFY(started);
            live.emplace(std::move(*started));
            const QStringList names = leftovers(folder, {"clip.mov"});
            QCOMPARE(names.size(), 1);
            name = names.first();
        }
        QCOMPARE(removeStalePartialCopies(folder), removed ? 1 : 0);
        QCOMPARE(QFileInfo::exists(folder + "/" + name) || QFileInfo(folder + "/" + name).isSymLink(), !removed);
        QCOMPARE(read(folder + "/clip.mov"), QByteArray("finished copy"));
        QCOMPARE(read(m_dir.filePath("elsewhere")), QByteArray("linked"));
        if (live)
            QVERIFY(live->place(false));
        if (lockFd >= 0)
            ::close(lockFd);
    }

    // A copy killed with SIGKILL half way leaves its temporary; the next
    // cleaning of that folder removes it, and the next copy there works.
    void partialCopyOfAKilledProcessGoesBeforeTheNextCopy()
    {
        const QString source = m_dir.filePath("big.mov");
        write(source, pattern(8 * 65536, 'k'));
        const QString folder = m_dir.filePath("Dest");
        QDir().mkpath(folder);
        int ready[2];
        QCOMPARE(::pipe(ready), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(ready[0]);
            FileCopyOptions options;
            options.chunkBytes = 65536;
            options.onBytesCopied = [&](qint64) {
                (void)!::write(ready[1], "x", 1);
                for (;;)
                    ::pause(); // killed here, half way through the copy
            };
            (void)copyFileData(source, folder + "/big.mov", options);
            ::_exit(1);
        }
        ::close(ready[1]);
        char marker = 0;
        QCOMPARE(::read(ready[0], &marker, 1), ssize_t(1));
        ::close(ready[0]);
        QCOMPARE(::kill(child, SIGKILL), 0);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(leftovers(folder, {}).size(), 1); // the killed copy's temporary

        QCOMPARE(removeStalePartialCopies(folder), 1);
        QVERIFY(copyFileData(source, folder + "/big.mov"));
        QCOMPARE(leftovers(folder, {"big.mov"}), QStringList());
        QCOMPARE(read(folder + "/big.mov"), pattern(8 * 65536, 'k'));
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

    // What comes out of the exchange and is refused goes back; the unlink
    // after it may only take the new link. When the name was emptied or
    // taken in between, the old entry must not be unlinked in its place.
    void aRefusedLinkGoesBackWithoutLosingTheOldOne_data()
    {
        QTest::addColumn<QString>("between"); // what happens to the name once the exchange is refused
        QTest::addColumn<QString>("atPath");  // the link text left at the name afterwards
        QTest::newRow("nothing: the old link goes back") << "none" << "other.mov";
        QTest::newRow("the new link removed") << "removed" << "other.mov";
        QTest::newRow("another link put there") << "taken" << "third.mov";
    }
    void aRefusedLinkGoesBackWithoutLosingTheOldOne()
    {
        QFETCH(QString, between);
        QFETCH(QString, atPath);
        const QString path = m_dir.filePath("clip.mov");
        write(m_dir.filePath("new.mov"), "new");
        QVERIFY(QFile::link("other.mov", path)); // re-pointed by another program since the caller read it
        int asked = 0;
        const auto result = replaceSymbolicLinkHolding(
            path,
            [&](const QString &) {
                if (++asked == 1)
                    return true; // as read: the change lands after this check
                if (between != "none")
                    QFile::remove(path);
                if (between == "taken")
                    (void)::symlink("third.mov", QFile::encodeName(path).constData());
                return false;
            },
            m_dir.filePath("new.mov"));
        QVERIFY(!result);
        QCOMPARE(asked, 2);
        QCOMPARE(symbolicLinkDestination(path), atPath);
        // The old link is never lost: at its name, or (the name taken) under
        // the hidden name it came out under.
        QStringList rest = leftovers(m_dir.path(), {"clip.mov", "new.mov"});
        if (between == "taken") {
            QCOMPARE(rest.size(), 1);
            QCOMPARE(symbolicLinkDestination(m_dir.filePath(rest[0])), QStringLiteral("other.mov"));
        } else {
            QCOMPARE(rest, QStringList());
        }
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
