// Opening a file a user selected: only a regular file is opened, judged
// again on the opened descriptor; a FIFO (whose open would wait for a writer
// for good), a device, a folder and nothing at all are refused at once, each
// with its reason. The opened file is reached by its descriptor's path.
#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

using namespace rc::platform;

class TestRegularFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QFile file(m_dir.path() + "/clip.mov");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("frames");
        file.close();
        QVERIFY(::mkfifo(QFile::encodeName(m_dir.path() + "/fifo.mov").constData(), 0600) == 0);
        QDir().mkpath(m_dir.path() + "/Folder.mov");
        QVERIFY(QFile::link(m_dir.path() + "/clip.mov", m_dir.path() + "/link.mov"));
        QVERIFY(QFile::link(m_dir.path() + "/fifo.mov", m_dir.path() + "/fifoLink.mov"));
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), m_dir.path() + "/zero.mov"));
        QVERIFY(QFile::link(m_dir.path() + "/gone.mov", m_dir.path() + "/dangling.mov"));
    }

    void onlyARegularFileIsOpened_data()
    {
        QTest::addColumn<QString>("name"); // in the test's folder; "/..." as it stands
        QTest::addColumn<int>("error");    // 0: opened
        QTest::addColumn<bool>("notRegular");
        QTest::newRow("a regular file") << "clip.mov" << 0 << false;
        QTest::newRow("a link to one") << "link.mov" << 0 << false;
        QTest::newRow("a FIFO") << "fifo.mov" << ENODEV << true;
        QTest::newRow("a link to a FIFO") << "fifoLink.mov" << ENODEV << true;
        QTest::newRow("a character device") << "/dev/null" << ENODEV << true;
        QTest::newRow("a link to a device") << "zero.mov" << ENODEV << true;
        QTest::newRow("a folder named as media") << "Folder.mov" << EISDIR << false;
        QTest::newRow("nothing") << "missing.mov" << ENOENT << false;
        QTest::newRow("a link that leads nowhere") << "dangling.mov" << ENOENT << false;
    }
    void onlyARegularFileIsOpened()
    {
        QFETCH(QString, name);
        QFETCH(int, error);
        QFETCH(bool, notRegular);
        const QString path = name.startsWith(u'/') ? name : m_dir.path() + u'/' + name;
        auto opened = RegularFile::open(path);
        if (error == 0) {
            QVERIFY(opened);
            QVERIFY(opened->descriptor() >= 0);
            // The opened file itself, by its descriptor's path.
            QFile same(opened->path());
            QVERIFY(same.open(QIODevice::ReadOnly));
            QCOMPARE(same.readAll(), QByteArray("frames"));
            return;
        }
        QVERIFY(!opened);
        QCOMPARE(opened.error().code, error);
        QCOMPARE(RegularFile::isNotRegularFile(opened.error()), notRegular);
    }

    // Held, the file stays reachable through its descriptor's path when its
    // name goes; let go, it is closed.
    void theDescriptorsPathIsTheFileWhateverItsNameBecomes()
    {
        const QString path = m_dir.path() + "/moved.mov";
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("kept");
        file.close();
        QString reached;
        {
            auto opened = RegularFile::open(path);
            QVERIFY(opened);
            reached = opened->path();
            QVERIFY(QFile::remove(path));
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0); // a FIFO in its place
            QFile same(reached);
            QVERIFY(same.open(QIODevice::ReadOnly));
            QCOMPARE(same.readAll(), QByteArray("kept"));
            RegularFile moved = std::move(*opened);
            QCOMPARE(moved.path(), reached);
            QVERIFY(opened->path().isEmpty());
        }
        QVERIFY(!RegularFile::open(path));
    }
};

QTEST_GUILESS_MAIN(TestRegularFile)
#include "tst_regularfile.moc"
