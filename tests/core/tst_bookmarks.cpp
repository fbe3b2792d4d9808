#include "core/BookmarkResolution.h"
#include "platform/BookmarkData.h"

#include "support/FakeVolumeInfo.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTest>

using namespace rc;

namespace {

// A record for `path` as the platform writes them, for paths that need not exist.
QByteArray recordFor(const QString &path)
{
    return QStringLiteral(R"({"format":"reelcask-bookmark","version":1,"path":"%1",)"
                          R"("volume":{},"fileId":{"device":"1","inode":"2"}})")
        .arg(path)
        .toUtf8();
}

using Resolver = BookmarkResolution (*)(const QByteArray &);

} // namespace

Q_DECLARE_METATYPE(Resolver)

class TestBookmarks : public QObject
{
    Q_OBJECT

private:
    void addResolverColumns()
    {
        QTest::addColumn<Resolver>("resolve");
        QTest::addColumn<QString>("logPrefix");
    }
    void addResolverRows(const char *what)
    {
        QTest::addRow("%s, security-scoped", what)
            << Resolver(&resolveSecurityScopedBookmark) << QStringLiteral("Bookmark 복원 실패: ");
        QTest::addRow("%s, plain", what) << Resolver(&resolvePlainBookmark) << QStringLiteral("Bookmark 복원 실패(plain): ");
    }

private slots:
    void resolves_data()
    {
        addResolverColumns();
        addResolverRows("resolves");
    }
    void resolves()
    {
        QFETCH(Resolver, resolve);
        test::TestEnvironment env;
        const QString file = test::TestEnvironment::writeFile(env.makeVolume("Media") + "/a.mov", 10);
        const QByteArray data = platform::createBookmarkData(file).value();
        test::LogCapture log;

        const BookmarkResolution fresh = resolve(data);
        QCOMPARE(fresh.path, file);
        QVERIFY(!fresh.isStale);

        const QString other = test::TestEnvironment::writeFile(file + ".new", 3);
        QVERIFY(QFile::remove(file) && QFile::rename(other, file));
        const BookmarkResolution stale = resolve(data);
        QCOMPARE(stale.path, file);
        QVERIFY(stale.isStale);
        QCOMPARE(log.lines(), QStringList{});
    }

    void emptyOrUnmountedGivesNothingAndIsNotTried_data()
    {
        addResolverColumns();
        addResolverRows("unmounted");
    }
    void emptyOrUnmountedGivesNothingAndIsNotTried()
    {
        QFETCH(Resolver, resolve);
        test::TestEnvironment env;
        const QString volume = env.makeVolume("Media");
        const QByteArray data = platform::createBookmarkData(test::TestEnvironment::writeFile(volume + "/x", 1)).value();
        QVERIFY(QDir(volume).removeRecursively());
        test::LogCapture log;

        for (const QByteArray &d : {QByteArray(), data}) {
            const BookmarkResolution r = resolve(d);
            QCOMPARE(r.path, std::nullopt);
            QVERIFY(!r.isStale);
        }
        // Any attempt would have failed and logged: no line, no attempt.
        QCOMPARE(log.lines(), QStringList{});
    }

    void failuresAreLoggedOnce_data()
    {
        addResolverColumns();
        addResolverRows("deleted file");
    }
    void failuresAreLoggedOnce()
    {
        QFETCH(Resolver, resolve);
        QFETCH(QString, logPrefix);
        test::TestEnvironment env;
        const QString file = test::TestEnvironment::writeFile(env.makeVolume("Media") + "/a.mov", 10);
        const QByteArray data = platform::createBookmarkData(file).value();
        QVERIFY(QFile::remove(file));
        test::LogCapture log;

        for (const QByteArray &d : {data, QByteArray("{not a bookmark")}) {
            log.clear();
            const BookmarkResolution r = resolve(d);
            QCOMPARE(r.path, std::nullopt);
            QVERIFY(!r.isStale);
            QCOMPARE(log.lines().size(), 1);
            QVERIFY2(log.lines().first().startsWith(logPrefix), qPrintable(log.lines().first()));
            QVERIFY(log.lines().first().size() > logPrefix.size());
        }
    }

    void tellsBookmarksOnUnmountedVolumes_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("unmounted");
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("unreadable") << QByteArray("garbage") << false;
        QTest::newRow("on a mounted volume") << recordFor("/Volumes/Media/a.mov") << false;
        QTest::newRow("the mounted volume itself") << recordFor("/Volumes/Media") << false;
        QTest::newRow("on an absent volume") << recordFor("/Volumes/Gone/a.mov") << true;
        QTest::newRow("the absent volume itself") << recordFor("/Volumes/Gone") << true;
        QTest::newRow("on a volume marked unmounted") << recordFor("/Volumes/Ejected/a.mov") << true;
        QTest::newRow("the volumes folder") << recordFor("/Volumes") << false;
        QTest::newRow("same prefix, not the folder") << recordFor("/VolumesX/Gone/a") << false;
        QTest::newRow("elsewhere") << recordFor("/home/joe/a.mov") << false;
    }
    void tellsBookmarksOnUnmountedVolumes()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, unmounted);
        test::FakeVolumeInfo volumes;
        volumes.setVolume("/Volumes/Media", "Media");
        volumes.setVolume("/Volumes/Ejected", "Ejected");
        volumes.setMounted("/Volumes/Ejected", false);
        volumes.install();
        QCOMPARE(isBookmarkOnUnmountedVolume(data), unmounted);
    }

    void hashesAsFips180_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hex");
        QTest::newRow("empty") << "" << "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
        QTest::newRow("abc") << "abc" << "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    }
    void hashesAsFips180()
    {
        QFETCH(QString, text);
        QFETCH(QString, hex);
        QCOMPARE(sha256Hex(text), hex);
    }

    void hashesUtf8WithoutNormalizing()
    {
        const QString composed = QStringLiteral("caf\u00e9");
        const QString decomposed = QStringLiteral("cafe\u0301");
        QCOMPARE(sha256Hex(composed),
                 QString::fromLatin1(QCryptographicHash::hash(composed.toUtf8(), QCryptographicHash::Sha256).toHex()));
        QVERIFY(sha256Hex(composed) != sha256Hex(decomposed));
        const QString h = sha256Hex(QStringLiteral("a longer text, with ünïcode"));
        QCOMPARE(h.size(), 64);
        for (const QChar c : h)
            QVERIFY((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'));
    }

    void writesEachByteAsTwoDigits()
    {
        const QByteArray digest("\x00\x0f\x10\xa0\xff", 5);
        QCOMPARE(digestHexBytes(digest), (QStringList{"00", "0f", "10", "a0", "ff"}));
        QCOMPARE(digestHexBytes({}), QStringList{});
    }
};

QTEST_GUILESS_MAIN(TestBookmarks)
#include "tst_bookmarks.moc"
