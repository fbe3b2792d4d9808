#include "platform/BookmarkData.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace rc;
using namespace rc::platform;

namespace {

QByteArray withMember(const QByteArray &data, const QString &key, const QJsonValue &value)
{
    QJsonObject object = QJsonDocument::fromJson(data).object();
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A well-formed record for a path nobody needs to create.
const QByteArray sample = R"({"format":"reelcask-bookmark","version":1,"path":"/Volumes/Media/Clips",)"
                          R"("volume":{"name":"Media","root":"/Volumes/Media"},)"
                          R"("fileId":{"device":"2049","inode":"131"}})";

// Replaces the file at `path` by another one (another inode) with the same name.
void replaceFile(const QString &path)
{
    const QString other = path + ".new";
    test::TestEnvironment::writeFile(other, 5, 'y');
    QVERIFY(QFile::remove(path));
    QVERIFY(QFile::rename(other, path));
}

} // namespace

class TestBookmarkData : public QObject
{
    Q_OBJECT

private slots:
    void createsReadsAndResolves()
    {
        test::TestEnvironment env;
        const QString file = test::TestEnvironment::writeFile(env.makeVolume("Media") + "/Clips/a.mov", 10);
        const auto data = createBookmarkData(file);
        QVERIFY(data);

        QCOMPARE(bookmarkRecordedPath(*data), file);
        const auto resolved = resolveBookmarkData(*data);
        QVERIFY2(resolved, qPrintable(resolved ? QString() : resolved.error().description));
        QCOMPARE(resolved->path, file);
        QVERIFY(!resolved->isStale);

        const QJsonObject object = QJsonDocument::fromJson(*data).object();
        QCOMPARE(object.value("version").toInt(), bookmarkDataVersion);
        QCOMPARE(object.value("volume").toObject().value("name").toString(), QStringLiteral("Media"));
        QCOMPARE(object.value("volume").toObject().value("root").toString(), env.volumesFolder() + "/Media");
    }

    void keepsThePathInItsLexicalForm()
    {
        test::TestEnvironment env;
        const QString folder = env.makeVolume("Media") + "/Clips";
        QDir().mkpath(folder);
        const auto data = createBookmarkData(env.volumesFolder() + "/Media/./Clips/");
        QVERIFY(data);
        QCOMPARE(bookmarkRecordedPath(*data), folder);
    }

    void creationNeedsAnExistingFile_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("missing") << "/Volumes/Media/none";
        QTest::newRow("relative") << "Clips/a.mov";
        QTest::newRow("empty") << "";
    }
    void creationNeedsAnExistingFile()
    {
        QFETCH(QString, path);
        test::TestEnvironment env;
        const auto data = createBookmarkData(path.startsWith('/') ? env.volumesFolder() + path.mid(8) : path);
        QVERIFY(!data);
        QVERIFY(!data.error().description.isEmpty());
    }

    void anAbsentVolumeGivesNothingButThePathStaysReadable()
    {
        test::TestEnvironment env;
        const QString volume = env.makeVolume("Media");
        const QString file = test::TestEnvironment::writeFile(volume + "/a.mov", 10);
        const auto data = createBookmarkData(file);
        QVERIFY(data);
        QVERIFY(QDir(volume).removeRecursively());

        const auto resolved = resolveBookmarkData(*data);
        QVERIFY(!resolved);
        QVERIFY(resolved.error().description.contains("Media"));
        QCOMPARE(bookmarkRecordedPath(*data), file);
    }

    void aMissingFileOnAPresentVolumeIsAnError()
    {
        test::TestEnvironment env;
        const QString file = test::TestEnvironment::writeFile(env.makeVolume("Media") + "/a.mov", 10);
        const auto data = createBookmarkData(file);
        QVERIFY(QFile::remove(file));
        const auto resolved = resolveBookmarkData(*data);
        QVERIFY(!resolved);
        QVERIFY(resolved.error().description.contains(file));
    }

    void staleWhenTheFileIsAnotherOrTheRecordOlder()
    {
        test::TestEnvironment env;
        const QString file = test::TestEnvironment::writeFile(env.makeVolume("Media") + "/a.mov", 10);
        const QByteArray data = createBookmarkData(file).value();

        const QByteArray older = withMember(withMember(data, "version", 0), "fileId", QJsonValue::Undefined);
        auto resolved = resolveBookmarkData(older);
        QVERIFY(resolved);
        QVERIFY(resolved->isStale);

        replaceFile(file);
        resolved = resolveBookmarkData(data);
        QVERIFY(resolved);
        QCOMPARE(resolved->path, file);
        QVERIFY(resolved->isStale);
        // A bookmark made again is current.
        QVERIFY(!resolveBookmarkData(createBookmarkData(file).value())->isStale);
    }

    void aNewerRecordIsReadButNotResolved()
    {
        const QByteArray newer = withMember(withMember(sample, "version", 7), "fileId", "whatever");
        QCOMPARE(bookmarkRecordedPath(newer), QStringLiteral("/Volumes/Media/Clips"));
        QVERIFY(!resolveBookmarkData(newer));
    }

    void refusesMalformedAndHostileData_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("truncated") << sample.left(sample.size() / 2);
        QTest::newRow("cut before the last brace") << sample.chopped(1);
        QTest::newRow("not json") << QByteArray("book\x00\x00\x04\x10 binary", 15);
        QTest::newRow("an array") << QByteArray("[1,2,3]");
        QTest::newRow("another format") << withMember(sample, "format", "alias");
        QTest::newRow("no format") << withMember(sample, "format", QJsonValue::Undefined);
        QTest::newRow("version as text") << withMember(sample, "version", "1");
        QTest::newRow("negative version") << withMember(sample, "version", -1);
        QTest::newRow("fractional version") << withMember(sample, "version", 0.5);
        QTest::newRow("huge version") << withMember(sample, "version", 1e300);
        QTest::newRow("no path") << withMember(sample, "path", QJsonValue::Undefined);
        QTest::newRow("path as number") << withMember(sample, "path", 42);
        QTest::newRow("relative path") << withMember(sample, "path", "Volumes/Media/Clips");
        QTest::newRow("path climbing out") << withMember(sample, "path", "/Volumes/Media/../../etc/passwd");
        QTest::newRow("path with a dot") << withMember(sample, "path", "/Volumes/./Media");
        QTest::newRow("path with a NUL") << withMember(sample, "path", QString::fromUtf8("/Volumes/Media\0/x", 17));
        QTest::newRow("empty path") << withMember(sample, "path", "");
        QTest::newRow("no file id") << withMember(sample, "fileId", QJsonValue::Undefined);
        QTest::newRow("file id as text") << withMember(sample, "fileId", "2049:131");
        QTest::newRow("inode as number") << withMember(sample, "fileId", QJsonObject{{"device", "1"}, {"inode", 131}});
        QTest::newRow("negative inode") << withMember(sample, "fileId", QJsonObject{{"device", "1"}, {"inode", "-1"}});
        QTest::newRow("inode not decimal") << withMember(sample, "fileId",
                                                         QJsonObject{{"device", "1"}, {"inode", "0x83"}});
        QTest::newRow("inode beyond 64 bits")
            << withMember(sample, "fileId", QJsonObject{{"device", "1"}, {"inode", "99999999999999999999"}});
        QTest::newRow("volume as text") << withMember(sample, "volume", "Media");
        QTest::newRow("volume name as number") << withMember(sample, "volume", QJsonObject{{"name", 3}});
        QTest::newRow("too large") << withMember(sample, "padding", QString(100000, 'x'));
        QTest::newRow("deeply nested") << QByteArray(100000, '[');
    }
    void refusesMalformedAndHostileData()
    {
        QFETCH(QByteArray, data);
        const auto resolved = resolveBookmarkData(data);
        QVERIFY(!resolved);
        QVERIFY(!resolved.error().description.isEmpty());
        // Reading the path refuses what it cannot trust as well; only the
        // members that resolving alone needs may be wrong for it.
        const auto path = bookmarkRecordedPath(data);
        if (path)
            QCOMPARE(*path, QStringLiteral("/Volumes/Media/Clips"));
    }
};

QTEST_GUILESS_MAIN(TestBookmarkData)
#include "tst_bookmarkdata.moc"
