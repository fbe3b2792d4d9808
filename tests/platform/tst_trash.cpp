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

    void takenNameInTrashGetsANumber()
    {
        test::TestEnvironment::writeFile(m_media + "/a/clip.mov", 10);
        test::TestEnvironment::writeFile(m_media + "/b/clip.mov", 20);
        const auto first = moveToTrash(m_media + "/a/clip.mov");
        const auto second = moveToTrash(m_media + "/b/clip.mov");
        QVERIFY(first && second);
        QCOMPARE(*second, homeTrashFolder() + "/files/clip.mov 2");
        QCOMPARE(QFileInfo(*first).size(), 10);
        QCOMPARE(QFileInfo(*second).size(), 20);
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
