#include "platform/DirectoryWalker.h"
#include "platform/EntryIdentity.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <tuple>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace rc::platform;

namespace {

enum class Mode { sequential, parallel };

struct Collected {
    QStringList entries; // "relative/path:kind", sorted
    QHash<QString, DirEntry> byRelative;
    bool rootOpened = false;
};

QString kindText(DirEntry::Type type)
{
    switch (type) {
    case DirEntry::Type::file: return QStringLiteral("f");
    case DirEntry::Type::directory: return QStringLiteral("d");
    case DirEntry::Type::symlink: return QStringLiteral("l");
    case DirEntry::Type::other: return QStringLiteral("o");
    }
    return {};
}

// Walks `root` and records every entry relative to it; `decide` may steer.
Collected collect(const QString &root, const WalkOptions &options, Mode mode,
                  const std::function<WalkAction(const DirEntry &)> &decide = {})
{
    Collected out;
    QMutex mutex;
    QString base = root;
    while (base.size() > 1 && base.endsWith(u'/'))
        base.chop(1);
    const QString prefix = base + u'/';
    auto visit = [&](const DirEntry &entry) {
        {
            QMutexLocker lock(&mutex);
            const QString relative = entry.path.mid(prefix.size());
            out.entries << relative + u':' + kindText(entry.type);
            out.byRelative.insert(relative, entry);
        }
        return decide ? decide(entry) : WalkAction::proceed;
    };
    out.rootOpened = mode == Mode::parallel ? walkDirectoryParallel(root, options, visit, 4)
                                            : walkDirectory(root, options, visit);
    out.entries.sort();
    return out;
}

void writeFile(const QString &path, const QByteArray &bytes = "data")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

void link(const QString &target, const QString &at)
{
    QVERIFY(QFile::link(target, at));
}

} // namespace

class TestDirectoryWalker : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString tree() const { return m_dir.path() + QStringLiteral("/tree"); }

    void addModes()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<bool>("wantStat");
        QTest::newRow("sequential, stat") << Mode::sequential << true;
        QTest::newRow("sequential, listing types") << Mode::sequential << false;
        QTest::newRow("parallel, stat") << Mode::parallel << true;
        QTest::newRow("parallel, listing types") << Mode::parallel << false;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // tree/
        //   a.mov (5 bytes)          docs/notes.txt      docs/deep/x/y.txt
        //   .hidden  .hiddendir/in.txt
        //   Lib.fcpbundle/Event/clip.mov   Tool.APP/Contents/bin
        //   toDocs -> docs   toFile -> a.mov   dangling -> missing   loop -> .
        //   outside -> <tmp>/outside (holds secret.txt)
        writeFile(tree() + "/a.mov", "12345");
        writeFile(tree() + "/docs/notes.txt");
        writeFile(tree() + "/docs/deep/x/y.txt");
        writeFile(tree() + "/.hidden");
        writeFile(tree() + "/.hiddendir/in.txt");
        writeFile(tree() + "/Lib.fcpbundle/Event/clip.mov");
        writeFile(tree() + "/Tool.APP/Contents/bin");
        writeFile(m_dir.path() + "/outside/secret.txt");
        link(tree() + "/docs", tree() + "/toDocs");
        link(QStringLiteral("a.mov"), tree() + "/toFile");
        link(tree() + "/missing", tree() + "/dangling");
        link(QStringLiteral("."), tree() + "/loop");
        link(m_dir.path() + "/outside", tree() + "/outside");
        link(tree(), m_dir.path() + "/treeLink");
        link(m_dir.path(), m_dir.path() + "/dirLink");
    }

    void defaultWalk_data() { addModes(); }
    void defaultWalk()
    {
        QFETCH(Mode, mode);
        QFETCH(bool, wantStat);
        WalkOptions options;
        options.wantStat = wantStat;
        const Collected got = collect(tree(), options, mode);
        QVERIFY(got.rootOpened);
        // Links are reported as links and never entered; hidden names are
        // left out; packages are reported but not entered.
        const QStringList expected{
            "Lib.fcpbundle:d", "Tool.APP:d",    "a.mov:f",      "dangling:l",          "docs/deep/x/y.txt:f",
            "docs/deep/x:d",   "docs/deep:d",   "docs/notes.txt:f", "docs:d",          "loop:l",
            "outside:l",       "toDocs:l",      "toFile:l",
        };
        QStringList sortedExpected = expected;
        sortedExpected.sort();
        QCOMPARE(got.entries, sortedExpected);

        QCOMPARE(got.byRelative.value("docs/deep/x/y.txt").depth, 4);
        QCOMPARE(got.byRelative.value("docs").depth, 1);
        QCOMPARE(got.byRelative.value("docs/notes.txt").path, tree() + "/docs/notes.txt");
        QCOMPARE(got.byRelative.value("docs/notes.txt").name, QStringLiteral("notes.txt"));
        QVERIFY(got.byRelative.value("Lib.fcpbundle").isPackage);
        QVERIFY(got.byRelative.value("Tool.APP").isPackage); // extension test ignores case
        QVERIFY(!got.byRelative.value("docs").isPackage);
        if (wantStat) {
            QCOMPARE(got.byRelative.value("a.mov").size, qint64(5));
            QVERIFY(got.byRelative.value("a.mov").modifiedMs.has_value());
            QVERIFY(got.byRelative.value("a.mov").inode != 0);
            // The link's own size (its target text), not its target's.
            QCOMPARE(got.byRelative.value("outside").size, qint64((m_dir.path() + "/outside").toUtf8().size()));
        }
    }

    // A name is decoded from the listing's bytes as QString::fromUtf8 does,
    // into the path itself, and the name is the path's last component.
    void namesAreDecodedIntoThePath_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("ASCII") << QByteArray("IMG_0001.JPG");
        QTest::newRow("one character") << QByteArray("x");
        QTest::newRow("accented, composed") << QByteArray("Caf\xc3\xa9.mov");
        QTest::newRow("accented, decomposed") << QByteArray("Cafe\xcc\x81.mov");
        QTest::newRow("CJK") << QByteArray("\xe6\x92\xae\xe5\xbd\xb1.mov");
        QTest::newRow("outside the BMP") << QByteArray("\xf0\x9f\x8e\xac.mov");
        QTest::newRow("a byte order mark first") << QByteArray("\xef\xbb\xbf" "clip.mov");
        QTest::newRow("not UTF-8") << QByteArray("clip\xff\xfe.mov");
    }

    void namesAreDecodedIntoThePath()
    {
        QFETCH(QByteArray, name);
        QTemporaryDir dir;
        const QByteArray folder = QFile::encodeName(dir.path()) + "/sub";
        QVERIFY(::mkdir(folder.constData(), 0755) == 0);
        const int fd = ::open((folder + '/' + name).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
        QStringList names;
        QStringList paths;
        QVERIFY(walkDirectory(dir.path(), WalkOptions{}, [&](const DirEntry &entry) {
            names.append(entry.name);
            paths.append(entry.path);
            return WalkAction::proceed;
        }));
        const QString decoded = QString::fromUtf8(name);
        QCOMPARE(names, (QStringList{QStringLiteral("sub"), decoded}));
        QCOMPARE(paths, (QStringList{dir.path() + QStringLiteral("/sub"), dir.path() + QStringLiteral("/sub/") + decoded}));
    }

    // Packed paths read as the paths of an ordinary walk, over more entries
    // than one block holds, and live on as ordinary strings: kept after the
    // walk and the other paths of their block are gone, changed without
    // touching their neighbours.
    void packedPathsAreOrdinaryStrings_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::newRow("sequential") << Mode::sequential;
        QTest::newRow("parallel") << Mode::parallel;
    }

    void packedPathsAreOrdinaryStrings()
    {
        QFETCH(Mode, mode);
        QTemporaryDir dir;
        const QString root = dir.path() + QStringLiteral("/cards");
        for (int i = 0; i < 600; ++i) {
            const QString folder = root + QStringLiteral("/folder %1").arg(i % 3);
            const QString name = i % 50 == 7 ? QStringLiteral("촬영 장면 %1.mov").arg(i)
                                             : QStringLiteral("a rather long clip name, take %1.mov").arg(i, 4, 10, QLatin1Char('0'));
            writeFile(folder + u'/' + name);
            writeFile(folder + QStringLiteral("/notes %1.txt").arg(i)); // not given a stat: not packed
        }
        WalkOptions options;
        options.statFilter = [](std::string_view name, DirEntry::Type type) {
            return type == DirEntry::Type::directory || name.ends_with(".mov");
        };
        const Collected plain = collect(root, options, mode);
        options.packStatedPaths = true;
        QList<DirEntry> kept;
        {
            QMutex mutex;
            const auto visit = [&](const DirEntry &entry) {
                QMutexLocker lock(&mutex);
                kept.append(entry);
                return WalkAction::proceed;
            };
            QVERIFY(mode == Mode::parallel ? walkDirectoryParallel(root, options, visit, 3)
                                           : walkDirectory(root, options, visit));
        }
        QCOMPARE(kept.size(), qsizetype(1203));
        std::sort(kept.begin(), kept.end(), [](const DirEntry &a, const DirEntry &b) { return a.path < b.path; });
        // Every third kept, the rest let go.
        QList<DirEntry> few;
        for (qsizetype i = 0; i < kept.size(); i += 3)
            few.append(kept.at(i));
        kept.clear();
        for (const DirEntry &entry : std::as_const(few)) {
            const QString relative = entry.path.sliced(root.size() + 1);
            QVERIFY2(plain.byRelative.contains(relative), qPrintable(relative));
            QCOMPARE(entry.name, plain.byRelative.value(relative).name);
            QVERIFY(entry.path.endsWith(u'/' + entry.name));
            QCOMPARE(entry.path.utf16()[entry.path.size()], u'\0');
        }
        const QList<DirEntry> before = few;
        few[10].path.append(QStringLiteral(" changed"));
        few[10].name.append(QStringLiteral(" too"));
        for (qsizetype i = 0; i < few.size(); ++i) {
            if (i == 10)
                continue;
            QCOMPARE(few.at(i).path, before.at(i).path);
            QCOMPARE(few.at(i).name, before.at(i).name);
        }
        QCOMPARE(few.at(10).path, before.at(10).path + QStringLiteral(" changed"));
        QCOMPARE(few.at(10).name, before.at(10).name + QStringLiteral(" too"));
    }

    // A walked entry names its file by the same (device, inode) pair that
    // entryIdentity reads of the entry itself: a loop guard or a hard-link
    // test may hold one from either side. The temporary folder's device has
    // a major number, so the two encodings of a device differ here.
    void entryIdentityMatchesTheIdentityReadByPath_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::newRow("sequential") << Mode::sequential;
        QTest::newRow("parallel") << Mode::parallel;
    }
    void entryIdentityMatchesTheIdentityReadByPath()
    {
        QFETCH(Mode, mode);
        WalkOptions options;
        options.skipHidden = false;
        options.skipPackageContents = false;
        const Collected got = collect(tree(), options, mode);
        for (const char *relative : {"a.mov", "docs", "docs/deep/x/y.txt", "Lib.fcpbundle/Event", "toDocs", "dangling"}) {
            const DirEntry entry = got.byRelative.value(QString::fromLatin1(relative));
            const std::optional<EntryIdentity> read = entryIdentity(entry.path, false);
            QVERIFY2(read, relative);
            QVERIFY2(entry.inode != 0, relative);
            QCOMPARE((EntryIdentity{entry.device, entry.inode}), *read);
        }
    }

    // With readLinks a link carries its destination text, read where the
    // link is, and the size lstat gives a link (that text's length); its
    // destination is never looked at, whatever it is. Folders need no stat
    // of their own to be walked.
    void readLinksGivesEachLinkItsDestination_data() { addModes(); }
    void readLinksGivesEachLinkItsDestination()
    {
        QFETCH(Mode, mode);
        QFETCH(bool, wantStat);
        WalkOptions options;
        options.wantStat = wantStat;
        options.statDirectories = false;
        options.readLinks = true;
        QMutex mutex;
        QHash<QString, std::pair<QByteArray, qint64>> links; // name -> destination, size
        QStringList files;
        int othersWithDestinations = 0;
        auto visit = [&](const DirEntry &entry) {
            QMutexLocker lock(&mutex);
            if (entry.isSymlink())
                links.insert(entry.name, {QByteArray(entry.linkDestination.data(), qsizetype(entry.linkDestination.size())),
                                          entry.size});
            else if (entry.isFile())
                files << entry.path.mid(tree().size() + 1);
            if (!entry.isSymlink() && !entry.linkDestination.empty())
                ++othersWithDestinations;
            return WalkAction::proceed;
        };
        QVERIFY(mode == Mode::parallel ? walkDirectoryParallel(tree(), options, visit, 4)
                                       : walkDirectory(tree(), options, visit));
        const QHash<QString, QByteArray> destinations{
            {"toDocs", QFile::encodeName(tree() + "/docs")},
            {"toFile", "a.mov"},
            {"dangling", QFile::encodeName(tree() + "/missing")},
            {"loop", "."},
            {"outside", QFile::encodeName(m_dir.path() + "/outside")},
        };
        QCOMPARE(othersWithDestinations, 0);
        QCOMPARE(links.size(), destinations.size());
        for (auto it = destinations.cbegin(); it != destinations.cend(); ++it) {
            QCOMPARE(links.value(it.key()).first, it.value());
            struct stat own {};
            QCOMPARE(::lstat(QFile::encodeName(tree() + u'/' + it.key()).constData(), &own), 0);
            QCOMPARE(links.value(it.key()).second, qint64(own.st_size));
        }
        files.sort();
        QCOMPARE(files, (QStringList{"a.mov", "docs/deep/x/y.txt", "docs/notes.txt"}));
    }

    void optionsChangeWhatIsReported_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<bool>("skipHidden");
        QTest::addColumn<bool>("skipPackageContents");
        QTest::addColumn<int>("maxDepth");
        QTest::addColumn<QStringList>("mustHave");
        QTest::addColumn<QStringList>("mustNotHave");
        for (Mode mode : {Mode::sequential, Mode::parallel}) {
            const char *m = mode == Mode::sequential ? "sequential" : "parallel";
            QTest::addRow("%s: hidden shown when asked", m)
                << mode << false << true << -1 << QStringList{".hidden:f", ".hiddendir:d", ".hiddendir/in.txt:f"}
                << QStringList{};
            QTest::addRow("%s: package contents entered when asked", m)
                << mode << true << false << -1
                << QStringList{"Lib.fcpbundle/Event/clip.mov:f", "Tool.APP/Contents/bin:f"} << QStringList{};
            QTest::addRow("%s: depth 1 is the root's children", m)
                << mode << true << true << 1 << QStringList{"docs:d", "a.mov:f"} << QStringList{"docs/notes.txt:f"};
            QTest::addRow("%s: depth 2 stops below the grandchildren", m)
                << mode << true << true << 2 << QStringList{"docs/notes.txt:f", "docs/deep:d"}
                << QStringList{"docs/deep/x:d"};
        }
    }
    void optionsChangeWhatIsReported()
    {
        QFETCH(Mode, mode);
        QFETCH(bool, skipHidden);
        QFETCH(bool, skipPackageContents);
        QFETCH(int, maxDepth);
        QFETCH(QStringList, mustHave);
        QFETCH(QStringList, mustNotHave);
        WalkOptions options;
        options.skipHidden = skipHidden;
        options.skipPackageContents = skipPackageContents;
        options.maxDepth = maxDepth;
        const Collected got = collect(tree(), options, mode);
        for (const QString &entry : mustHave)
            QVERIFY2(got.entries.contains(entry), qPrintable(entry));
        for (const QString &entry : mustNotHave)
            QVERIFY2(!got.entries.contains(entry), qPrintable(entry));
        // Whatever the options, nothing behind a link is ever reached.
        for (const QString &entry : got.entries) {
            QVERIFY2(!entry.startsWith("toDocs/") && !entry.startsWith("loop/") && !entry.startsWith("outside/"),
                     qPrintable(entry));
        }
    }

    // The root is resolved once, whatever way it is named: the entries are
    // those of the folder it leads to, reported under the root's spelling,
    // and no link below the root is followed.
    void aRootReachedThroughALinkIsWalkedWhereItLeads_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<bool>("wantStat");
        QTest::addColumn<QString>("root");
        for (const auto &[name, root] : {std::pair{"the real path", "tree"}, std::pair{"its own name a link", "treeLink"},
                                         std::pair{"a parent through a link", "dirLink/tree"},
                                         std::pair{"a link with a trailing slash", "treeLink/"}}) {
            for (const auto &[modeName, mode, wantStat] :
                 {std::tuple{"sequential, stat", Mode::sequential, true},
                  std::tuple{"parallel, listing types", Mode::parallel, false}})
                QTest::addRow("%s, %s", name, modeName) << mode << wantStat << QString::fromLatin1(root);
        }
    }
    void aRootReachedThroughALinkIsWalkedWhereItLeads()
    {
        QFETCH(Mode, mode);
        QFETCH(bool, wantStat);
        QFETCH(QString, root);
        WalkOptions options;
        options.wantStat = wantStat;
        const QString spelled = m_dir.path() + u'/' + root;
        const Collected real = collect(tree(), options, mode);
        const Collected got = collect(spelled, options, mode);
        QVERIFY(got.rootOpened);
        QCOMPARE(got.entries, real.entries);
        QString base = spelled;
        while (base.endsWith(u'/'))
            base.chop(1);
        QCOMPARE(got.byRelative.value("docs/notes.txt").path, base + "/docs/notes.txt");
        QVERIFY(got.byRelative.value("toDocs").isSymlink());
        for (const QString &entry : got.entries)
            QVERIFY2(!entry.startsWith("toDocs/") && !entry.startsWith("outside/"), qPrintable(entry));
    }

    // What is not a folder is no root, and the walk says why.
    void aRootThatIsNoFolderIsRefusedWithItsReason_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QString>("root");
        QTest::addColumn<int>("error");
        for (const auto &[modeName, mode] : {std::pair{"sequential", Mode::sequential}, std::pair{"parallel", Mode::parallel}}) {
            QTest::addRow("a file, %s", modeName) << mode << "tree/a.mov" << ENOTDIR;
            QTest::addRow("a link to a file, %s", modeName) << mode << "tree/toFile" << ENOTDIR;
            QTest::addRow("a dangling link, %s", modeName) << mode << "tree/dangling" << ENOENT;
            QTest::addRow("nothing, %s", modeName) << mode << "tree/nothing-here" << ENOENT;
        }
    }
    void aRootThatIsNoFolderIsRefusedWithItsReason()
    {
        QFETCH(Mode, mode);
        QFETCH(QString, root);
        QFETCH(int, error);
        const QString path = m_dir.path() + u'/' + root;
        bool visited = false;
        const auto visit = [&visited](const DirEntry &) {
            visited = true;
            return WalkAction::proceed;
        };
        errno = 0;
        const bool opened = mode == Mode::parallel ? walkDirectoryParallel(path, WalkOptions{}, visit, 4)
                                                   : walkDirectory(path, WalkOptions{}, visit);
        const int reason = errno;
        QVERIFY(!opened);
        QVERIFY(!visited);
        QCOMPARE(reason, error);
    }

    void trailingSlashAndListing()
    {
        const Collected got = collect(tree() + "//", WalkOptions{}, Mode::sequential);
        QCOMPARE(got.byRelative.value("docs").path, tree() + "/docs");
        QStringList listed;
        QVERIFY(listDirectory(tree(), WalkOptions{}, [&](const DirEntry &entry) {
            listed << entry.name;
            return WalkAction::proceed;
        }));
        listed.sort();
        QCOMPARE(listed, (QStringList{"Lib.fcpbundle", "Tool.APP", "a.mov", "dangling", "docs", "loop", "outside",
                                      "toDocs", "toFile"}));
    }

    void skipChildrenLeavesOneFolderOut_data() { addModes(); }
    void skipChildrenLeavesOneFolderOut()
    {
        QFETCH(Mode, mode);
        QFETCH(bool, wantStat);
        WalkOptions options;
        options.wantStat = wantStat;
        const Collected got = collect(tree(), options, mode, [](const DirEntry &entry) {
            return entry.name == QLatin1String("deep") ? WalkAction::skipChildren : WalkAction::proceed;
        });
        QVERIFY(got.entries.contains("docs/deep:d"));
        QVERIFY(got.entries.contains("docs/notes.txt:f"));
        QVERIFY(!got.entries.contains("docs/deep/x:d"));
    }

    void stopEndsTheWalk()
    {
        // A wide tree, so that the parallel walk has work queued when it stops.
        const QString wide = m_dir.path() + "/wide";
        for (int d = 0; d < 40; ++d)
            for (int f = 0; f < 25; ++f)
                writeFile(QStringLiteral("%1/d%2/f%3").arg(wide).arg(d).arg(f));

        int sequentialVisits = 0;
        QVERIFY(walkDirectory(wide, WalkOptions{}, [&](const DirEntry &) {
            ++sequentialVisits;
            return sequentialVisits == 3 ? WalkAction::stop : WalkAction::proceed;
        }));
        QCOMPARE(sequentialVisits, 3);

        std::atomic<int> visits{0};
        std::atomic<int> afterStop{0};
        std::atomic<bool> stopped{false};
        QVERIFY(walkDirectoryParallel(wide, WalkOptions{}, [&](const DirEntry &) {
            if (stopped.load())
                ++afterStop;
            if (++visits == 10) {
                stopped = true;
                return WalkAction::stop;
            }
            return WalkAction::proceed;
        }, 4));
        // Threads already inside a directory may finish the entry in hand,
        // never the rest of the tree (1040 entries).
        QVERIFY2(afterStop.load() <= 4, qPrintable(QString::number(afterStop.load())));
        QVERIFY(visits.load() < 20);
    }

    void parallelWalkSeesEveryEntryOnce()
    {
        const QString wide = m_dir.path() + "/many";
        for (int a = 0; a < 12; ++a)
            for (int b = 0; b < 12; ++b)
                for (int f = 0; f < 6; ++f)
                    writeFile(QStringLiteral("%1/a%2/b%3/f%4").arg(wide).arg(a).arg(b).arg(f));
        const Collected sequential = collect(wide, WalkOptions{}, Mode::sequential);
        const Collected parallel = collect(wide, WalkOptions{}, Mode::parallel);
        QCOMPARE(sequential.entries.size(), 12 + 12 * 12 + 12 * 12 * 6);
        QCOMPARE(parallel.entries, sequential.entries);
        QCOMPARE(QSet<QString>(parallel.entries.begin(), parallel.entries.end()).size(), parallel.entries.size());
    }

    void folderThatCannotBeOpenedIsSkipped_data() { addModes(); }
    void folderThatCannotBeOpenedIsSkipped()
    {
        QFETCH(Mode, mode);
        QFETCH(bool, wantStat);
        static int run = 0;
        const QString root = m_dir.path() + "/unreadable-" + QString::number(++run);
        writeFile(root + "/gone/inside.txt");
        writeFile(root + "/locked/inside.txt");
        writeFile(root + "/kept/inside.txt");
        const bool canLock = ::geteuid() != 0 && ::chmod(QFile::encodeName(root + "/locked").constData(), 0) == 0;
        WalkOptions options;
        options.wantStat = wantStat;
        // "gone" vanishes between its listing and its opening: as root nothing
        // else makes a folder unopenable.
        const Collected got = collect(root, options, mode, [](const DirEntry &entry) {
            if (entry.name == QLatin1String("gone"))
                QDir(entry.path).removeRecursively();
            return WalkAction::proceed;
        });
        if (canLock)
            ::chmod(QFile::encodeName(root + "/locked").constData(), 0755);
        QVERIFY(got.entries.contains("gone:d"));
        QVERIFY(!got.entries.contains("gone/inside.txt:f"));
        QVERIFY(got.entries.contains("kept/inside.txt:f"));
        if (canLock)
            QVERIFY(!got.entries.contains("locked/inside.txt:f"));
    }

    void stayOnDeviceDoesNotEnterOtherMounts_data() { addModes(); }
    void stayOnDeviceDoesNotEnterOtherMounts()
    {
        QFETCH(Mode, mode);
        QFETCH(bool, wantStat);
        // /dev/pts is its own mount below /dev and always holds "ptmx"; there
        // is no other mount a test can make without privileges.
        struct stat dev {}, pts {};
        if (::stat("/dev", &dev) != 0 || ::stat("/dev/pts", &pts) != 0 || dev.st_dev == pts.st_dev
            || !QFileInfo::exists("/dev/pts/ptmx"))
            QSKIP("no separate /dev/pts mount here");
        WalkOptions options;
        options.wantStat = wantStat;
        options.maxDepth = 2;
        options.skipHidden = true;
        options.stayOnDevice = false;
        QVERIFY(collect("/dev", options, mode).entries.contains("pts/ptmx:o"));
        options.stayOnDevice = true;
        const Collected staying = collect("/dev", options, mode);
        QVERIFY(staying.entries.contains("pts:d")); // the mount point itself is reported
        for (const QString &entry : staying.entries)
            QVERIFY2(!entry.startsWith("pts/"), qPrintable(entry));
    }

    void statFilterDecidesWhichEntriesAreStated()
    {
        WalkOptions options;
        options.maxDepth = 1;
        QHash<QString, DirEntry> seen;
        QStringList asked;
        options.statFilter = [&](std::string_view name, DirEntry::Type type) {
            asked.append(QString::fromUtf8(name.data(), qsizetype(name.size())));
            return type == DirEntry::Type::directory ? 1 : name == "a.mov" ? 7 : 0;
        };
        QVERIFY(walkDirectory(tree(), options, [&](const DirEntry &entry) {
            seen.insert(entry.name, entry);
            return WalkAction::proceed;
        }));
        QVERIFY(asked.contains("a.mov") && asked.contains("toFile") && asked.contains("docs"));
        QCOMPARE(seen.value("a.mov").size, 5);           // stated
        QCOMPARE(seen.value("a.mov").filterMark, 7);     // handed on as the filter answered
        QCOMPARE(seen.value("docs").filterMark, 1);
        QCOMPARE(seen.value("toFile").filterMark, 0);
        QVERIFY(seen.value("a.mov").modifiedMs.has_value());
        QVERIFY(seen.value("docs").modifiedMs.has_value());
        QVERIFY(seen.value("docs").isDirectory());
        QVERIFY(seen.value("toFile").isSymlink());       // the listing's type alone
        QVERIFY(!seen.value("toFile").modifiedMs.has_value());
        QCOMPARE(seen.value("toFile").inode, 0u);
    }

    void listingErrorsAreReported()
    {
        if (::geteuid() == 0)
            QSKIP("permissions do not keep the superuser out");
        QTemporaryDir dir;
        writeFile(dir.path() + "/Locked/in.txt");
        writeFile(dir.path() + "/Open/in.txt");
        QFile::setPermissions(dir.path() + "/Locked", QFileDevice::Permissions());
        WalkOptions options;
        QStringList failed;
        options.onListingError = [&](const QString &path, int) { failed.append(path); };
        QStringList visited;
        QVERIFY(walkDirectory(dir.path(), options, [&](const DirEntry &entry) {
            visited.append(entry.name);
            return WalkAction::proceed;
        }));
        QCOMPARE(failed, QStringList{dir.path() + "/Locked"});
        QVERIFY(visited.contains("Locked") && visited.contains("in.txt"));
        QFile::setPermissions(dir.path() + "/Locked", QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                          | QFileDevice::ExeOwner);
    }

    void packageNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("isPackage");
        QTest::newRow("library") << "Wedding.fcpbundle" << true;
        QTest::newRow("upper case") << "Tool.APP" << true;
        QTest::newRow("plain folder") << "Footage" << false;
        QTest::newRow("dot only at start") << ".app" << false;
        QTest::newRow("trailing dot") << "name." << false;
        QTest::newRow("unknown extension") << "clip.mov" << false;
    }
    void packageNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, isPackage);
        QCOMPARE(isPackageName(name), isPackage);
    }
};

QTEST_GUILESS_MAIN(TestDirectoryWalker)
#include "tst_directorywalker.moc"
