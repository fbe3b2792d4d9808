#include "support/TestFolderRemoval.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace rc;

namespace {

bool writeBytes(const QByteArray &path, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    ::close(fd);
    return written;
}

} // namespace

// What a test leaves in its temporary folder, removed with it: folders it
// made unreadable, unwritable or unsearchable (their owner cannot list or
// empty them until it gives itself the right back), names QDir cannot name
// again, special files, and links, which are removed and never followed.
// (Run as root, the rows of modes pass whatever the removal does: they
// bite for every other user.)
class TestTestFolderRemoval : public QObject
{
    Q_OBJECT

private slots:
    void everythingATestLeftGoes_data()
    {
        QTest::addColumn<QByteArray>("shape"); // under the folder: "f" file, "d" folder, "mNNN" its mode, "p" fifo, "l" link out
        QTest::newRow("files and folders") << QByteArray("d:a f:a/x f:y");
        QTest::newRow("an unreadable folder") << QByteArray("d:locked f:locked/x m000:locked");
        QTest::newRow("an unwritable folder") << QByteArray("d:kept f:kept/x m555:kept");
        QTest::newRow("a folder that cannot be entered") << QByteArray("d:closed f:closed/x m444:closed");
        QTest::newRow("an unreadable folder in an unreadable one")
            << QByteArray("d:outer d:outer/inner f:outer/inner/x m000:outer/inner m000:outer");
        QTest::newRow("a name that is not UTF-8") << QByteArray("d:sub f:sub/clip\xff\xfe.mov");
        QTest::newRow("a folder named so, unreadable") << QByteArray("d:\xff\xfe f:\xff\xfe/x m000:\xff\xfe");
        QTest::newRow("a fifo") << QByteArray("p:pipe.mov");
        QTest::newRow("a link to a folder outside") << QByteArray("l:out");
        QTest::newRow("the folder itself unreadable") << QByteArray("f:x m000:.");
    }

    void everythingATestLeftGoes()
    {
        QFETCH(QByteArray, shape);
        QTemporaryDir outside;
        const QString kept = outside.path() + QStringLiteral("/kept.txt");
        QVERIFY(writeBytes(QFile::encodeName(kept), "stays"));
        QTemporaryDir parent;
        const QByteArray root = QFile::encodeName(parent.path()) + "/left";
        QVERIFY(::mkdir(root.constData(), 0755) == 0);
        QList<QByteArray> modes;
        for (const QByteArray &step : shape.split(' ')) {
            const QByteArray what = step.left(step.indexOf(':'));
            const QByteArray name = root + '/' + step.mid(step.indexOf(':') + 1);
            if (what == "d")
                QVERIFY(::mkdir(name.constData(), 0755) == 0);
            else if (what == "f")
                QVERIFY(writeBytes(name, "bytes"));
            else if (what == "p")
                QVERIFY(::mkfifo(name.constData(), 0600) == 0);
            else if (what == "l")
                QVERIFY(::symlink(QFile::encodeName(outside.path()).constData(), name.constData()) == 0);
            else
                modes.append(step); // applied last, innermost first as listed
        }
        for (const QByteArray &step : std::as_const(modes)) {
            const QByteArray name = root + '/' + step.mid(step.indexOf(':') + 1);
            QVERIFY(::chmod(name.constData(), mode_t(step.mid(1, 3).toUInt(nullptr, 8))) == 0);
        }

        QVERIFY(test::removeTestFolder(QFile::decodeName(root)));
        struct stat status;
        QCOMPARE(::lstat(root.constData(), &status), -1);
        QVERIFY(QFileInfo::exists(kept));
        QVERIFY(QDir(parent.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    }

    void aMissingFolderIsNoFailure()
    {
        QTemporaryDir parent;
        QVERIFY(test::removeTestFolder(parent.path() + QStringLiteral("/never made")));
    }
};

QTEST_GUILESS_MAIN(TestTestFolderRemoval)
#include "tst_testfolderremoval.moc"
