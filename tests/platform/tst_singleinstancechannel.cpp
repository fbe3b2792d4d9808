#include "platform/SingleInstanceChannel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using rc::platform::SingleInstanceChannel;

namespace {

constexpr auto kIdentifier = "com.Quillmoor.reelcask";
constexpr uid_t kOtherUser = 65534; // nobody

mode_t modeOf(const QString &path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

sockaddr_un addressOf(const QString &path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    std::memcpy(address.sun_path, encoded.constData(), size_t(qMin<qsizetype>(encoded.size(), sizeof address.sun_path - 1)));
    return address;
}

// A socket listening at `path` as a running copy's does, in this process.
int listenAt(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = addressOf(path);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0)
        return -1;
    return fd;
}

bool takesConnections(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const sockaddr_un address = addressOf(path);
    const bool taken = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return taken;
}

// Longer than a second copy once waited for the greeting (half a second).
constexpr int kBusyMs = 1500;

} // namespace

// Where the single-instance socket lives: never a name that another local
// user can take first.
class TestSingleInstanceChannel : public QObject
{
    Q_OBJECT

    QByteArray m_temporaryFolder; // as the program was started with it

private slots:
    void initTestCase() { m_temporaryFolder = qgetenv("TMPDIR"); }
    void cleanup()
    {
        qunsetenv("XDG_RUNTIME_DIR");
        // Given back: what the next rows and the program's end make goes
        // where the program was told to make it.
        if (m_temporaryFolder.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_temporaryFolder);
    }

    void theSocketLivesInAFolderOfTheUsersOwn_data()
    {
        QTest::addColumn<QString>("runtime");   // XDG_RUNTIME_DIR: "none", "ours", "another user's"
        QTest::addColumn<QString>("cacheBase"); // the cache folder: "ours", "missing", "open to others"
        QTest::addColumn<QString>("existing");  // what stands at the private folder's name in the cache folder
        QTest::addColumn<QString>("atHome");    // what stands at the hidden name in the home folder
        QTest::addColumn<QString>("expected");  // "runtime", "cache", "home" or "refused"
        QTest::newRow("runtime folder of ours") << "ours" << "ours" << "nothing" << "nothing" << "runtime";
        QTest::newRow("a runtime folder whose socket name just fits") << "ours, just fits" << "ours" << "nothing" << "nothing" << "runtime";
        QTest::newRow("a runtime folder too deep for a socket's name") << "ours, too deep" << "ours" << "nothing" << "nothing" << "cache";
        QTest::newRow("no runtime folder, nothing there yet") << "none" << "ours" << "nothing" << "nothing" << "cache";
        QTest::newRow("a runtime folder of another user") << "another user's" << "ours" << "nothing" << "nothing" << "cache";
        QTest::newRow("the name squatted in the shared temporary folder") << "none" << "ours" << "nothing" << "nothing" << "cache";
        QTest::newRow("no cache folder yet") << "none" << "missing" << "nothing" << "nothing" << "cache";
        QTest::newRow("our folder from an earlier run") << "none" << "ours" << "ours, closed" << "nothing" << "cache";
        QTest::newRow("our folder, left open to others") << "none" << "ours" << "ours, open" << "nothing" << "cache";
        QTest::newRow("a link named like it") << "none" << "ours" << "link" << "nothing" << "home";
        QTest::newRow("a file named like it") << "none" << "ours" << "file" << "nothing" << "home";
        QTest::newRow("another user's folder") << "none" << "ours" << "another user's" << "nothing" << "home";
        QTest::newRow("a cache folder open to others") << "none" << "open to others" << "nothing" << "nothing" << "home";
        QTest::newRow("a cache folder too deep for a socket's name") << "none" << "too deep" << "nothing" << "nothing" << "home";
        QTest::newRow("taken in the cache and at home by links") << "none" << "ours" << "link" << "link" << "refused";
        QTest::newRow("taken in the cache, another user's at home") << "none" << "ours" << "file" << "another user's" << "refused";
    }

    void theSocketLivesInAFolderOfTheUsersOwn()
    {
        QFETCH(QString, runtime);
        QFETCH(QString, cacheBase);
        QFETCH(QString, existing);
        QFETCH(QString, atHome);
        QFETCH(QString, expected);
        const QString other = QStringLiteral("another user's");
        const bool needsRoot = runtime == other || existing == other || atHome == other;
        if (needsRoot && ::getuid() != 0)
            QSKIP("making a folder of another user needs root");
        QTemporaryDir root(QStringLiteral("/tmp/rc-XXXXXX")); // short: a socket's path has room for 107 bytes
        const QString temporary = root.filePath(QStringLiteral("tmp"));
        QVERIFY(QDir().mkpath(temporary));
        qputenv("TMPDIR", QFile::encodeName(temporary));
        // The socket's path, "<folder>/com.Quillmoor.reelcask.<uid>", has
        // room for 107 bytes: a folder to fill them exactly, and one a byte more.
        const QString socketName = QStringLiteral("com.Quillmoor.reelcask.") + QString::number(::getuid());
        const qsizetype room = 107 - 1 - socketName.size() - root.path().size() - 1;
        const QString runtimeFolder = runtime == QLatin1String("ours, just fits") ? root.filePath(QString(room, u'r'))
                                      : runtime == QLatin1String("ours, too deep")  ? root.filePath(QString(room + 1, u'r'))
                                                                                     : root.filePath(QStringLiteral("run"));
        QVERIFY(QDir().mkpath(runtimeFolder));
        if (runtime == other)
            QCOMPARE(::chown(QFile::encodeName(runtimeFolder).constData(), kOtherUser, kOtherUser), 0);
        if (runtime != QLatin1String("none"))
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeFolder));
        const QString cache = cacheBase == QLatin1String("too deep")
                                  ? root.filePath(QString(70, u'd') + QStringLiteral("/.cache"))
                                  : root.filePath(QStringLiteral("home/.cache"));
        const QString home = root.filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(home));
        ::chmod(QFile::encodeName(home).constData(), 0700);
        if (cacheBase != QLatin1String("missing")) {
            QVERIFY(QDir().mkpath(cache));
            ::chmod(QFile::encodeName(cache).constData(), cacheBase == QLatin1String("open to others") ? 0777 : 0700);
        }

        const QString uid = QString::number(::getuid());
        const QString folderName = QStringLiteral("com.Quillmoor.reelcask-") + uid;
        const QString cacheFolder = cache + u'/' + folderName;
        const QString homeFolder = home + QStringLiteral("/.") + folderName;
        // Whatever another user leaves in the shared temporary folder no
        // longer matters.
        const QString squatted = temporary + u'/' + folderName;
        QVERIFY(QDir().mkpath(squatted));
        ::chmod(QFile::encodeName(squatted).constData(), 0777);
        if (::getuid() == 0)
            QCOMPARE(::chown(QFile::encodeName(squatted).constData(), kOtherUser, kOtherUser), 0);

        const QString elsewhere = root.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(elsewhere));
        const mode_t elsewhereBefore = modeOf(elsewhere);
        const auto put = [&](const QString &what, const QString &path) {
            if (what.startsWith(QLatin1String("ours")) || what == other) {
                QVERIFY(QDir().mkpath(path));
                ::chmod(QFile::encodeName(path).constData(), what == QLatin1String("ours, open") ? 0777 : 0700);
                if (what == other)
                    QCOMPARE(::chown(QFile::encodeName(path).constData(), kOtherUser, kOtherUser), 0);
            } else if (what == QLatin1String("link")) {
                QVERIFY(QFile::link(elsewhere, path));
            } else if (what == QLatin1String("file")) {
                QFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly));
            }
        };
        put(existing, cacheFolder);
        put(atHome, homeFolder);

        QString why;
        const QString name =
            SingleInstanceChannel::serverNameFor(QString::fromLatin1(kIdentifier), {cache, home}, &why);
        const QString socket = QStringLiteral("com.Quillmoor.reelcask.") + uid;
        const auto isPrivate = [&](const QString &folder) {
            QCOMPARE(name, folder + u'/' + socket);
            QVERIFY(QFileInfo(folder).isDir() && !QFileInfo(folder).isSymLink());
            QCOMPARE(modeOf(folder), mode_t(0700));
            QCOMPARE(QFileInfo(folder).ownerId(), ::getuid());
        };
        if (expected == QLatin1String("runtime")) {
            QCOMPARE(name, runtimeFolder + u'/' + socket);
        } else if (expected == QLatin1String("cache")) {
            isPrivate(cacheFolder);
            QCOMPARE(modeOf(cache) & 077, mode_t(0));
        } else if (expected == QLatin1String("home")) {
            isPrivate(homeFolder);
        } else {
            QVERIFY2(name.isEmpty(), qPrintable(name));
            QVERIFY(!why.isEmpty());
        }
        // Nothing was changed where a link leads, nor in the shared folder.
        QCOMPARE(modeOf(elsewhere), elsewhereBefore);
        QVERIFY(!QFileInfo::exists(temporary + u'/' + socket));
        QVERIFY(!QFileInfo::exists(squatted + u'/' + socket));

        // The name is one a copy can listen on and a second copy reach.
        if (!name.isEmpty()) {
            SingleInstanceChannel first(name);
            QVERIFY2(first.listen(), qPrintable(first.failureReason()));
            QVERIFY(QFileInfo::exists(name));
        } else {
            SingleInstanceChannel unguarded(name);
            QVERIFY(!unguarded.listen());
            QVERIFY(!unguarded.failureReason().isEmpty());
        }
    }

    // A second copy finds the running one however long its main thread is
    // busy before greeting, and never takes over a name that still takes
    // connections; only a socket a dead copy left behind is replaced.
    void aSecondCopyWaitsForABusyCopyAndNeverTakesItsName_data()
    {
        QTest::addColumn<QString>("primary");  // what stands at the name
        QTest::addColumn<int>("greetingMs");   // the second copy's wait for the greeting
        QTest::addColumn<bool>("secondary");   // it finds the running copy
        QTest::addColumn<bool>("listens");     // else, whether it may take the name
        const int wait = SingleInstanceChannel::kGreetingTimeoutMs;
        QTest::newRow("answers at once") << "answers at once" << wait << true << false;
        QTest::newRow("answers after its main thread was busy") << "answers late" << wait << true << false;
        QTest::newRow("takes the connection, never answers") << "never answers" << 2 * kBusyMs << false << false;
        QTest::newRow("socket file left by a dead copy") << "dead" << wait << false << true;
    }

    void aSecondCopyWaitsForABusyCopyAndNeverTakesItsName()
    {
        QFETCH(QString, primary);
        QFETCH(int, greetingMs);
        QFETCH(bool, secondary);
        QFETCH(bool, listens);
        QTemporaryDir root(QStringLiteral("/tmp/rc-XXXXXX"));
        const QString name = root.filePath(QStringLiteral("channel"));
        int listening = listenAt(name);
        QVERIFY(listening >= 0);
        const auto closing = qScopeGuard([&listening] {
            if (listening >= 0)
                ::close(listening);
        });
        if (primary == QLatin1String("dead")) {
            ::close(listening); // its file stays, refusing connections
            listening = -1;
        }
        // The running copy greets once its main thread is free, unless the
        // second copy hangs up first. Ends when the second copy hangs up
        // (the channel goes first).
        std::jthread running;
        if (primary.startsWith(QLatin1String("answers"))) {
            const int busyMs = primary == QLatin1String("answers late") ? kBusyMs : 0;
            running = std::jthread([listening, busyMs] {
                pollfd waiting{listening, POLLIN, 0};
                if (::poll(&waiting, 1, SingleInstanceChannel::kGreetingTimeoutMs) != 1)
                    return;
                const int peer = ::accept(listening, nullptr, nullptr);
                pollfd hangUp{peer, POLLIN, 0};
                if (busyMs == 0 || ::poll(&hangUp, 1, busyMs) == 0) {
                    const QByteArray greeting = QByteArrayLiteral("pid 4242\n");
                    (void)!::write(peer, greeting.constData(), size_t(greeting.size()));
                    ::poll(&hangUp, 1, SingleInstanceChannel::kGreetingTimeoutMs);
                }
                ::close(peer);
            });
        }

        SingleInstanceChannel second(name);
        const bool found = second.connectToPrimary(500, greetingMs);
        QCOMPARE(found, secondary);
        if (found) {
            QCOMPARE(second.primaryProcessId(), qint64(4242));
            return;
        }
        QCOMPARE(second.listen(), listens);
        if (!listens)
            QVERIFY2(second.failureReason().contains(name), qPrintable(second.failureReason()));
        // Still a socket a copy listens on: the silent copy's, or this one's.
        QVERIFY(QFileInfo::exists(name));
        QVERIFY(takesConnections(name));
    }
};

QTEST_GUILESS_MAIN(TestSingleInstanceChannel)
#include "tst_singleinstancechannel.moc"
