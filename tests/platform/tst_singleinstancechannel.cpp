#include "platform/SingleInstanceChannel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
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

} // namespace

// Where the single-instance socket lives: never a name that another local
// user can take first.
class TestSingleInstanceChannel : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { qunsetenv("XDG_RUNTIME_DIR"); }

    void theSocketLivesInAFolderOfTheUsersOwn_data()
    {
        QTest::addColumn<QString>("runtime");  // XDG_RUNTIME_DIR: "none", "ours", "another user's"
        QTest::addColumn<QString>("existing"); // what stands at the private folder's name beforehand
        QTest::addColumn<QString>("expected"); // "runtime", "private" or "refused"
        QTest::newRow("runtime folder of ours") << "ours" << "nothing" << "runtime";
        QTest::newRow("no runtime folder, nothing there yet") << "none" << "nothing" << "private";
        QTest::newRow("a runtime folder of another user") << "another user's" << "nothing" << "private";
        QTest::newRow("our folder from an earlier run") << "none" << "ours, closed" << "private";
        QTest::newRow("our folder, left open to others") << "none" << "ours, open" << "private";
        QTest::newRow("a link named like it") << "none" << "link" << "refused";
        QTest::newRow("a file named like it") << "none" << "file" << "refused";
        QTest::newRow("another user's folder") << "none" << "another user's" << "refused";
    }

    void theSocketLivesInAFolderOfTheUsersOwn()
    {
        QFETCH(QString, runtime);
        QFETCH(QString, existing);
        QFETCH(QString, expected);
        const bool needsRoot = runtime == QLatin1String("another user's") || existing == QLatin1String("another user's");
        if (needsRoot && ::getuid() != 0)
            QSKIP("making a folder of another user needs root");
        QTemporaryDir root;
        const QString temporary = root.filePath(QStringLiteral("tmp"));
        QVERIFY(QDir().mkpath(temporary));
        const QString runtimeFolder = root.filePath(QStringLiteral("run"));
        QVERIFY(QDir().mkpath(runtimeFolder));
        if (runtime == QLatin1String("another user's"))
            QCOMPARE(::chown(QFile::encodeName(runtimeFolder).constData(), kOtherUser, kOtherUser), 0);
        if (runtime != QLatin1String("none"))
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeFolder));

        const QString uid = QString::number(::getuid());
        const QString privateFolder = temporary + QStringLiteral("/com.Quillmoor.reelcask-") + uid;
        const QString elsewhere = root.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(elsewhere));
        const mode_t elsewhereBefore = modeOf(elsewhere);
        if (existing.startsWith(QLatin1String("ours")) || existing == QLatin1String("another user's")) {
            QVERIFY(QDir().mkpath(privateFolder));
            ::chmod(QFile::encodeName(privateFolder).constData(), existing == QLatin1String("ours, open") ? 0777 : 0700);
            if (existing == QLatin1String("another user's"))
                QCOMPARE(::chown(QFile::encodeName(privateFolder).constData(), kOtherUser, kOtherUser), 0);
        } else if (existing == QLatin1String("link")) {
            QVERIFY(QFile::link(elsewhere, privateFolder));
        } else if (existing == QLatin1String("file")) {
            QFile file(privateFolder);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }

        QString why;
        const QString name = SingleInstanceChannel::serverNameFor(QString::fromLatin1(kIdentifier), temporary, &why);
        const QString socket = QStringLiteral("com.Quillmoor.reelcask.") + uid;
        if (expected == QLatin1String("runtime")) {
            QCOMPARE(name, runtimeFolder + u'/' + socket);
        } else if (expected == QLatin1String("private")) {
            QCOMPARE(name, privateFolder + u'/' + socket);
            QVERIFY(QFileInfo(privateFolder).isDir() && !QFileInfo(privateFolder).isSymLink());
            QCOMPARE(modeOf(privateFolder), mode_t(0700));
            QCOMPARE(QFileInfo(privateFolder).ownerId(), ::getuid());
        } else {
            QVERIFY2(name.isEmpty(), qPrintable(name));
            QVERIFY(!why.isEmpty());
            // Nothing was changed where a link leads.
            QCOMPARE(modeOf(elsewhere), elsewhereBefore);
        }
        QVERIFY(!QFileInfo::exists(temporary + u'/' + socket)); // never in the shared folder itself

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
};

QTEST_GUILESS_MAIN(TestSingleInstanceChannel)
#include "tst_singleinstancechannel.moc"
