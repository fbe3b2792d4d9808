// The freedesktop trash: where entries go, what is recorded, restoring, and
// that a failure at any step leaves the entry in place.

#include "platform/FileOperationFaults.h"
#include "platform/Trash.h"
#include "support/FaultPlan.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

using namespace rc;
using namespace rc::platform;

class TestTrash : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_env = std::make_unique<test::TestEnvironment>();
        m_media = m_env->root() + "/media";
        QDir().mkpath(m_media);
    }
    void cleanup() { m_env.reset(); }

    void trashRecordsAndRestores()
    {
        const QString path = m_media + "/clip 1.mov";
        test::TestEnvironment::writeFile(path, 1000);
        const auto trashed = moveToTrash(path);
        QVERIFY(trashed);
        QVERIFY(!QFile::exists(path));
        QCOMPARE(*trashed, homeTrashFolder() + "/files/clip 1.mov");
        QFile info(homeTrashFolder() + "/info/clip 1.mov.trashinfo");
        QVERIFY(info.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(info.readAll());
        QVERIFY(text.startsWith("[Trash Info]\n"));
        QVERIFY2(text.contains("Path=" + QString::fromLatin1(QUrl::toPercentEncoding(path, "/")) + "\n"), qPrintable(text));
        QVERIFY(text.contains("DeletionDate="));

        QVERIFY(restoreFromTrash(*trashed, path));
        QCOMPARE(QFileInfo(path).size(), 1000);
        QVERIFY(!QFile::exists(homeTrashFolder() + "/info/clip 1.mov.trashinfo"));
    }

    // A taken name gets its number before the extension, so that the file
    // keeps its type in the trash; the third is " 3", and the record is
    // named after the entry.
    void takenNameInTrashGetsANumber_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("third");
        QTest::newRow("extension") << "clip.mp4" << "clip 2.mp4" << "clip 3.mp4";
        QTest::newRow("two dots") << "clip.final.mov" << "clip.final 2.mov" << "clip.final 3.mov";
        QTest::newRow("no extension") << "Notes" << "Notes 2" << "Notes 3";
        QTest::newRow("hidden file") << ".hidden" << ".hidden 2" << ".hidden 3";
        QTest::newRow("ending in a dot") << "clip." << "clip. 2" << "clip. 3";
        QTest::newRow("a name with a number") << "clip 2.mp4" << "clip 2 2.mp4" << "clip 2 3.mp4";
    }
    void takenNameInTrashGetsANumber()
    {
        QFETCH(QString, name);
        QFETCH(QString, second);
        QFETCH(QString, third);
        QStringList trashed;
        for (const char *folder : {"/a/", "/b/", "/c/"}) {
            test::TestEnvironment::writeFile(m_media + folder + name, trashed.size() + 10);
            const auto moved = moveToTrash(m_media + folder + name);
            QVERIFY(moved);
            trashed.append(*moved);
        }
        const QString files = homeTrashFolder() + "/files/";
        QCOMPARE(trashed, (QStringList{files + name, files + second, files + third}));
        QCOMPARE(QFileInfo(trashed.at(1)).size(), 11);
        QVERIFY(QFile::exists(homeTrashFolder() + "/info/" + third + ".trashinfo"));
    }

    // A volume's own trash is private to its user, as the freedesktop trash
    // rules and GLib make it; one that is not the user's own folder
    // is never trashed into.
    void aVolumeTrashIsPrivateToItsUser_data()
    {
        QTest::addColumn<QString>("before"); // what stands at the top folder
        QTest::addColumn<QString>("expected"); // the folder used, relative; empty: none
        QTest::newRow("nothing yet") << "" << ".Trash-UID";
        QTest::newRow("ours, made 0755 before") << "own 0755" << ".Trash-UID";
        QTest::newRow("ours, 0700") << "own 0700" << ".Trash-UID";
        QTest::newRow("a link to a folder") << "link" << "";
        QTest::newRow("a file") << "file" << "";
        QTest::newRow("someone else's") << "other user" << "";
        QTest::newRow("a sticky shared trash") << "sticky" << ".Trash/UID";
        QTest::newRow("a shared trash that is not sticky") << "not sticky" << ".Trash-UID";
        QTest::newRow("a sticky shared trash that is a link") << "sticky link" << ".Trash-UID";
    }
    void aVolumeTrashIsPrivateToItsUser()
    {
        QFETCH(QString, before);
        QFETCH(QString, expected);
        const QString uid = QString::number(::getuid());
        const QString top = m_env->root() + "/volume";
        QDir().mkpath(top);
        const QString own = top + "/.Trash-" + uid;
        const QString elsewhere = m_env->root() + "/elsewhere";
        QDir().mkpath(elsewhere);
        if (before.startsWith("own")) {
            QVERIFY(QDir().mkdir(own));
            QVERIFY(::chmod(QFile::encodeName(own).constData(), before.endsWith("0755") ? 0755 : 0700) == 0);
        } else if (before == "link") {
            QVERIFY(QFile::link(elsewhere, own));
        } else if (before == "file") {
            test::TestEnvironment::writeFile(own, 1);
        } else if (before == "other user") {
            if (::getuid() != 0)
                QSKIP("only the superuser can give a folder to someone else");
            QVERIFY(QDir().mkdir(own));
            QVERIFY(::chown(QFile::encodeName(own).constData(), 4242, 4242) == 0);
        } else if (before.startsWith("sticky") || before == "not sticky") {
            const QString shared = top + "/.Trash";
            if (before == "sticky link") {
                QVERIFY(::chmod(QFile::encodeName(elsewhere).constData(), 01777) == 0);
                QVERIFY(QFile::link(elsewhere, shared));
            } else {
                QVERIFY(QDir().mkdir(shared));
                QVERIFY(::chmod(QFile::encodeName(shared).constData(), before == "sticky" ? 01777 : 0777) == 0);
            }
        }
        const std::optional<QString> folder = volumeTrashFolder(top);
        if (expected.isEmpty()) {
            QCOMPARE(folder, std::nullopt);
            QVERIFY(!QFile::exists(elsewhere + "/files"));
            return;
        }
        QCOMPARE(folder.value_or(QString()), top + u'/' + QString(expected).replace("UID", uid));
        for (const QString &made : {*folder, *folder + "/files", *folder + "/info"}) {
            struct stat info {};
            QVERIFY(::lstat(QFile::encodeName(made).constData(), &info) == 0);
            QVERIFY(S_ISDIR(info.st_mode));
            QCOMPARE(info.st_mode & 07777, mode_t(0700));
        }
    }

    // The home trash, when Reelcask is the first to make it, is private too.
    void aNewHomeTrashIsPrivate()
    {
        QVERIFY(!QFile::exists(homeTrashFolder()));
        const QString path = m_media + "/clip.mov";
        test::TestEnvironment::writeFile(path, 10);
        QVERIFY(moveToTrash(path));
        for (const QString &made : {homeTrashFolder(), homeTrashFolder() + "/files", homeTrashFolder() + "/info"})
            QCOMPARE(QFileInfo(made).permissions() & (QFile::ReadGroup | QFile::ExeOther | QFile::ReadOther),
                     QFileDevice::Permissions());
    }

    void restoreNeverOverwrites()
    {
        const QString path = m_media + "/clip.mov";
        test::TestEnvironment::writeFile(path, 10);
        const auto trashed = moveToTrash(path);
        QVERIFY(trashed);
        test::TestEnvironment::writeFile(path, 99); // a new file took the place
        const auto restored = restoreFromTrash(*trashed, path);
        QVERIFY(!restored);
        QCOMPARE(restored.error().code, EEXIST);
        QCOMPARE(QFileInfo(path).size(), 99);
        QCOMPARE(QFileInfo(*trashed).size(), 10);
    }

    void missingEntryFails()
    {
        const auto trashed = moveToTrash(m_media + "/nothing.mov");
        QVERIFY(!trashed);
        QCOMPARE(trashed.error().code, ENOENT);
    }

    void failureAtEachStepLeavesTheEntry_data()
    {
        QTest::addColumn<int>("step");
        QTest::newRow("writing the record") << 1;
        QTest::newRow("moving the entry") << 2;
    }
    void failureAtEachStepLeavesTheEntry()
    {
        QFETCH(int, step);
        const QString path = m_media + "/clip.mov";
        test::TestEnvironment::writeFile(path, 10);
        test::FaultPlan plan(FileOperation::trash, step);
        QVERIFY(!moveToTrash(path));
        QCOMPARE(QFileInfo(path).size(), 10);
        QCOMPARE(QDir(homeTrashFolder() + "/info").entryList(QDir::Files), QStringList());
        QCOMPARE(QDir(homeTrashFolder() + "/files").entryList(QDir::Files), QStringList());
    }

    // An entry on another volume goes to that volume's own trash, by a rename.
    void otherVolumeUsesItsOwnTrash()
    {
        QTemporaryDir other(QStringLiteral("/dev/shm/rc-trash-XXXXXX"));
        struct stat a {}, b {};
        if (!other.isValid() || ::stat("/dev/shm", &a) != 0 || ::stat(qPrintable(m_env->root()), &b) != 0 ||
            a.st_dev == b.st_dev)
            QSKIP("no second volume here");
        const QString volumeTrash = QStringLiteral("/dev/shm/.Trash-%1").arg(::getuid());
        const bool hadTrash = QFileInfo::exists(volumeTrash);
        const auto cleanUp = qScopeGuard([&] {
            if (!hadTrash)
                QDir(volumeTrash).removeRecursively();
        });
        const QString path = other.filePath("clip.mov");
        test::TestEnvironment::writeFile(path, 10);
        const auto trashed = moveToTrash(path);
        if (!trashed && trashed.error().code == EXDEV)
            QSKIP("the second volume's root is not writable");
        QVERIFY(trashed);
        QVERIFY(!trashed->startsWith(homeTrashFolder()));
        QVERIFY(restoreFromTrash(*trashed, path));
        QCOMPARE(QFileInfo(path).size(), 10);
    }

private:
    std::unique_ptr<test::TestEnvironment> m_env;
    QString m_media;
};

QTEST_GUILESS_MAIN(TestTrash)
#include "tst_trash.moc"
