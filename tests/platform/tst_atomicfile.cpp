#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>

#include <unistd.h>

using namespace rc::platform;

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A text of `size` bytes that shows where a piece went missing.
QByteArray numbered(qsizetype size)
{
    QByteArray text;
    text.reserve(size + 16);
    for (int i = 0; text.size() < size; ++i)
        text += QByteArray::number(i) + ',';
    text.truncate(size);
    return text;
}

// A disk that takes `room` bytes, then answers `code`; with `piece` set,
// every call takes at most that many bytes (a short write).
struct FakeDisk {
    qint64 room = -1; // -1: room for everything
    int code = ENOSPC;
    qint64 piece = -1;
    int fsyncCode = 0;
    std::atomic<qint64> taken{0};

    FileWriteCalls calls()
    {
        FileWriteCalls out;
        out.write = [this](int fd, const void *data, size_t size) -> ssize_t {
            qint64 wanted = qint64(size);
            if (piece > 0)
                wanted = std::min(wanted, piece);
            if (room >= 0) {
                const qint64 left = room - taken.load();
                if (left <= 0) {
                    errno = code;
                    return -1;
                }
                wanted = std::min(wanted, left);
            }
            const ssize_t written = ::write(fd, data, size_t(wanted));
            if (written > 0)
                taken += written;
            return written;
        };
        out.fsync = [this](int fd) {
            if (fsyncCode != 0) {
                errno = fsyncCode;
                return -1;
            }
            return ::fsync(fd);
        };
        return out;
    }
};

struct CallsScope {
    explicit CallsScope(FileWriteCalls calls) { setFileWriteCallsForTesting(std::move(calls)); }
    ~CallsScope() { setFileWriteCallsForTesting({}); }
};

} // namespace

class AtomicFileTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path() const { return m_dir.path() + QStringLiteral("/store.json"); }
    // What the folder holds besides the store file: no temporary file may stay.
    QStringList others() const
    {
        QStringList names = QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden);
        names.removeAll(QStringLiteral("store.json"));
        return names;
    }
    void writeOld(const QByteArray &bytes)
    {
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        QFile::remove(path());
    }

    // The new text is written in the pieces a store writes: many small ones
    // (gathered in the buffer) and one larger than the buffer.
    void writeFails_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("room");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("fsyncCode");
        QTest::newRow("disk full from the first byte") << qint64(1000) << qint64(0) << ENOSPC << 0;
        QTest::newRow("disk full in a small file") << qint64(1000) << qint64(999) << ENOSPC << 0;
        QTest::newRow("disk full part way through a large file") << qint64(3'000'000) << qint64(1'500'000) << ENOSPC << 0;
        QTest::newRow("file size limit") << qint64(3'000'000) << qint64(262'144) << EFBIG << 0;
        QTest::newRow("read-only file system") << qint64(10) << qint64(0) << EROFS << 0;
        QTest::newRow("the sync fails") << qint64(1000) << qint64(-1) << 0 << EIO;
    }
    void writeFails()
    {
        QFETCH(qint64, size);
        QFETCH(qint64, room);
        QFETCH(int, code);
        QFETCH(int, fsyncCode);
        const QByteArray old = "{\"old\":true}";
        writeOld(old);
        FakeDisk disk;
        disk.room = room;
        disk.code = code;
        disk.fsyncCode = fsyncCode;
        CallsScope scope(disk.calls());

        const QByteArray text = numbered(size);
        AtomicFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Small pieces first, then the rest at once. Whether a write is
        // refused at once or only at the commit, the commit must refuse.
        const qsizetype small = std::min<qsizetype>(text.size(), 4000);
        for (qsizetype at = 0; at < small; at += 7)
            (void)file.write(text.constData() + at, std::min<qsizetype>(7, small - at));
        (void)file.write(text.constData() + small, text.size() - small);
        QVERIFY(!file.commit());

        QCOMPARE(readAll(path()), old);
        QCOMPARE(others(), QStringList());
        const int expected = fsyncCode != 0 ? fsyncCode : code;
        QCOMPARE(file.failureCode(), expected);
        QVERIFY2(file.errorString().contains(qt_error_string(expected)), qPrintable(file.errorString()));
        QVERIFY2(file.errorString().contains(path()), qPrintable(file.errorString()));
    }

    void shortWritesGoOnWithTheRest_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("piece");
        QTest::newRow("one byte a call") << qint64(5000) << qint64(1);
        QTest::newRow("just short of the buffer") << qint64(3'000'000) << qint64(262'143);
    }
    void shortWritesGoOnWithTheRest()
    {
        QFETCH(qint64, size);
        QFETCH(qint64, piece);
        writeOld("old");
        FakeDisk disk;
        disk.piece = piece;
        CallsScope scope(disk.calls());
        const QByteArray text = numbered(size);
        AtomicFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(text.left(10)), qint64(10));
        QCOMPARE(file.write(text.mid(10)), qint64(text.size() - 10));
        QVERIFY2(file.commit(), qPrintable(file.errorString()));
        QCOMPARE(readAll(path()), text);
        QCOMPARE(others(), QStringList());
    }

    void cancelledOrAbandonedFilesLeaveTheOldOne()
    {
        writeOld("old");
        {
            AtomicFile file(path());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("new");
            file.cancel();
        }
        {
            AtomicFile file(path());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("newer");
        } // destroyed without a commit
        QCOMPARE(readAll(path()), QByteArray("old"));
        QCOMPARE(others(), QStringList());
    }

    void aFolderThatRefusesFilesIsReportedAtOpen()
    {
        AtomicFile file(m_dir.path() + QStringLiteral("/missing/store.json"));
        QVERIFY(!file.open(QIODevice::WriteOnly));
        QCOMPARE(file.failureCode(), ENOENT);
        QVERIFY(file.errorString().contains(qt_error_string(ENOENT)));
    }
};

QTEST_GUILESS_MAIN(AtomicFileTest)
#include "tst_atomicfile.moc"
