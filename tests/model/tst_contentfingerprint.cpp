#include "model/ContentFingerprint.h"
#include "model/SameFileEquivalenceStore.h"

#include "support/TestEnvironment.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QtEndian>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace rc;
using Stamp = SameFileEquivalenceStore::Stamp;
namespace Calc = rc::ContentFingerprintCalculator;

namespace {

// Bytes that differ from offset to offset, so a wrongly placed sample shows.
QByteArray patterned(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xFF);
    return bytes;
}

QString writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        return {};
    return path;
}

// A sparse file of `size` bytes: zeros but for `marker` written at `offset`.
QString writeSparse(const QString &path, qint64 size, qint64 offset, const QByteArray &marker)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || !f.resize(size) || !f.seek(offset) ||
        f.write(marker) != marker.size())
        return {};
    return path;
}

QString expectedDigest(qint64 size, const QList<QByteArray> &samples)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    uchar header[12];
    qToLittleEndian<quint32>(2, header);
    qToLittleEndian<quint64>(quint64(size), header + 4);
    h.addData(QByteArrayView(reinterpret_cast<const char *>(header), 12));
    for (const QByteArray &s : samples)
        h.addData(s);
    return QString::fromLatin1(h.result().toHex());
}

} // namespace

class TestContentFingerprint : public QObject
{
    Q_OBJECT

private slots:
    void samplesHeadAndTail_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("tailOffset"); // -1: no tail sample
        QTest::newRow("100 bytes: head only") << qint64(100) << qint64(-1);
        QTest::newRow("exactly 256 KiB: head only") << qint64(262144) << qint64(-1);
        QTest::newRow("one byte more: tail from offset 1") << qint64(262145) << qint64(1);
        QTest::newRow("beyond 512 KiB: separate tail") << qint64(600000) << qint64(600000 - 262144);
    }
    void samplesHeadAndTail()
    {
        QFETCH(qint64, size);
        QFETCH(qint64, tailOffset);
        rc::test::TestEnvironment env;
        const QByteArray bytes = patterned(size);
        const QString path = writeBytes(env.root() + "/clip.mov", bytes);
        QVERIFY(!path.isEmpty());
        QList<QByteArray> samples{bytes.left(262144)};
        if (tailOffset >= 0)
            samples.append(bytes.mid(tailOffset, 262144));

        const auto print = Calc::fingerprint(path);
        QVERIFY(print);
        QCOMPARE(print->size, size);
        QCOMPARE(print->digest, expectedDigest(size, samples));
        QCOMPARE(print->digest.size(), 64);
        QCOMPARE(print->modificationTime, QFileInfo(path).lastModified().toSecsSinceEpoch());
    }

    void onlyTheSampledBytesCount()
    {
        rc::test::TestEnvironment env;
        const qint64 size = 8 * 1024 * 1024;
        const auto a = Calc::fingerprint(writeSparse(env.root() + "/a.mov", size, size / 2, "A"));
        const auto b = Calc::fingerprint(writeSparse(env.root() + "/b.mov", size, size / 2, "B"));
        const auto c = Calc::fingerprint(writeSparse(env.root() + "/c.mov", size, size - 1, "C"));
        const auto d = Calc::fingerprint(writeSparse(env.root() + "/d.mov", size, 0, "D"));
        QVERIFY(a && b && c && d);
        QCOMPARE(a->digest, b->digest); // differ only in the middle
        QVERIFY(a->digest != c->digest); // last byte
        QVERIFY(a->digest != d->digest); // first byte
        const auto shorter = Calc::fingerprint(writeSparse(env.root() + "/e.mov", size - 1, size / 2, "A"));
        QVERIFY(shorter && shorter->digest != a->digest); // the size is fed too
    }

    void noFingerprint()
    {
        rc::test::TestEnvironment env;
        QVERIFY(!Calc::fingerprint(writeBytes(env.root() + "/empty.mov", {})));
        QVERIFY(!Calc::fingerprint(env.root() + "/missing.mov"));
        QVERIFY(!Calc::fingerprint(env.root()));
        QVERIFY(!Calc::fingerprint(QString()));
        const QString fifo = env.root() + "/pipe.mov";
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QVERIFY(!Calc::fingerprint(fifo)); // returns instead of waiting for a writer

        const QString locked = env.root() + "/locked";
        QDir().mkpath(locked);
        const QString inside = writeBytes(locked + "/a.mov", "abc");
        QVERIFY(QFile::setPermissions(locked, QFileDevice::Permissions{}));
        const bool root = ::geteuid() == 0;
        const auto print = Calc::fingerprint(inside);
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (!root)
            QVERIFY(!print); // root reads through permissions; nothing to check then
    }

    void equivalenceStoreLookups()
    {
        SameFileEquivalenceStore store;
        const Stamp sa{100, 1700000000}, sb{100, 1700000500};
        QVERIFY(!store.recordedStamps("/a", "/b"));
        store.recordPair("/a", sa, "/b", sb);
        QCOMPARE(store.recordedStamps("/a", "/b"), std::optional(std::pair{sa, sb}));
        QCOMPARE(store.recordedStamps("/b", "/a"), std::optional(std::pair{sb, sa}));
        QVERIFY(!store.recordedStamps("/a", "/c"));
        QVERIFY(!store.recordedStamps("/a", "/a"));

        // Re-recording from the other side replaces the stamps of the pair.
        const Stamp newer{101, 1700001000};
        store.recordPair("/b", newer, "/a", sa);
        QCOMPARE(store.pairCount(), 1);
        QCOMPARE(store.recordedStamps("/a", "/b"), std::optional(std::pair{sa, newer}));

        store.recordPair("/same", sa, "/same", sb);
        QCOMPARE(store.pairCount(), 1);
        // A path spelled in NFD is the same path as its NFC spelling.
        store.recordPair(QString::fromUtf8("/Caf\u00e9.mov"), sa, QString::fromUtf8("/Cafe\u0301.mov"), sb);
        QCOMPARE(store.pairCount(), 1);
        store.recordPair(QString::fromUtf8("/Caf\u00e9.mov"), sa, "/x.mov", sb);
        QCOMPARE(store.recordedStamps("/x.mov", QString::fromUtf8("/Cafe\u0301.mov")), std::optional(std::pair{sb, sa}));

        store.clear();
        QVERIFY(!store.recordedStamps("/a", "/b"));
        QCOMPARE(store.pairCount(), 0);
    }

    void equivalenceStoreIsBounded()
    {
        SameFileEquivalenceStore store;
        const Stamp s{1, 1};
        for (qsizetype i = 0; i < SameFileEquivalenceStore::kMaxPairs; ++i)
            store.recordPair(QStringLiteral("/r/%1").arg(i), s, QStringLiteral("/c/%1").arg(i), s);
        QCOMPARE(store.pairCount(), SameFileEquivalenceStore::kMaxPairs);
        store.recordPair("/new/a", s, "/new/b", s);
        QVERIFY(!store.recordedStamps("/new/a", "/new/b"));
        const Stamp changed{2, 2};
        store.recordPair("/c/7", changed, "/r/7", changed);
        QCOMPARE(store.recordedStamps("/r/7", "/c/7"), std::optional(std::pair{changed, changed}));
        QCOMPARE(store.pairCount(), SameFileEquivalenceStore::kMaxPairs);
        QVERIFY(store.recordedStamps("/r/0", "/c/0")); // nothing evicted
    }

    void sharedInstance()
    {
        SameFileEquivalenceStore &shared = SameFileEquivalenceStore::shared();
        QCOMPARE(&shared, &SameFileEquivalenceStore::shared());
        shared.recordPair("/a", {1, 1}, "/b", {1, 1});
        QVERIFY(shared.recordedStamps("/a", "/b"));
        shared.clear();
        QVERIFY(!shared.recordedStamps("/a", "/b"));
    }
};

QTEST_GUILESS_MAIN(TestContentFingerprint)
#include "tst_contentfingerprint.moc"
