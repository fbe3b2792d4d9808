#include "core/Sha256.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace rc;

namespace {

QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

// The digest of `bytes` fed in pieces of `piece` bytes (all at once for 0).
QByteArray digestOf(Sha256 hash, const QByteArray &bytes, qsizetype piece)
{
    if (piece <= 0)
        piece = std::max<qsizetype>(1, bytes.size());
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        hash.addData(QByteArrayView(bytes.constData() + at, std::min(piece, bytes.size() - at)));
    return hash.result();
}

} // namespace

class TestSha256 : public QObject
{
    Q_OBJECT

private slots:
    void knownDigests_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("hex");
        QTest::newRow("empty") << QByteArray() << QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
        QTest::newRow("abc") << QByteArray("abc") << QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
        QTest::newRow("two blocks of padding")
            << QByteArray("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")
            << QByteArray("248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    }
    void knownDigests()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, hex);
        Sha256 hash;
        hash.addData(input);
        QCOMPARE(hash.result().toHex(), hex);
    }

    // Every length around the block and padding edges, and long inputs fed
    // in pieces that straddle the blocks: the same digest as Qt's.
    void sameAsQtsDigest_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<qsizetype>("piece");
        for (const qsizetype size : {1, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129})
            QTest::addRow("%lld bytes at once", qlonglong(size)) << size << qsizetype(0);
        for (const qsizetype piece : {1, 7, 63, 64, 65, 1000})
            QTest::addRow("100,003 bytes in pieces of %lld", qlonglong(piece)) << qsizetype(100003) << piece;
        QTest::newRow("8 MB at once") << qsizetype(8 << 20) << qsizetype(0);
    }
    void sameAsQtsDigest()
    {
        QFETCH(qsizetype, size);
        QFETCH(qsizetype, piece);
        const QByteArray bytes = randomBytes(size, quint32(size + piece));
        const QByteArray expected = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
        QCOMPARE(digestOf(Sha256(), bytes, piece).toHex(), expected.toHex());
        QCOMPARE(digestOf(Sha256::portable(), bytes, piece).toHex(), expected.toHex());
    }

};

QTEST_GUILESS_MAIN(TestSha256)
#include "tst_sha256.moc"
