#include "model/LinkIdentityKeys.h"

#include "core/Chunked.h"

#include <QTest>

using namespace rc;

class TestLinkIdentityKeys : public QObject
{
    Q_OBJECT

private slots:
    void keys_data();
    void keys();
    void givenSizeOverridesTheRecords();
    void chunked_data();
    void chunked();
};

void TestLinkIdentityKeys::keys_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<MediaKind>("kind");
    QTest::addColumn<QString>("normalizedName");
    QTest::addColumn<QString>("contextKey");
    QTest::addColumn<std::optional<QString>>("primaryKey");

    const QString event = "/Volumes/Disk/Lib.fcpbundle/Event 1";
    const QString context = "//volumes/disk/lib.fcpbundle/event 1";
    QTest::newRow("copy suffix removed, lower-cased")
        << event + "/Original Media/A001 (fcp1).MOV" << "A001 (fcp1).MOV" << qint64(2048) << MediaKind::video
        << "a001.mov" << context + "|video" << std::optional<QString>("a001.mov|2048");
    QTest::newRow("suffix not before the extension is kept")
        << event + "/Original Media/clip (fcp2) final.mov" << "clip (fcp2) final.mov" << qint64(5)
        << MediaKind::video << "clip (fcp2) final.mov" << context + "|video"
        << std::optional<QString>("clip (fcp2) final.mov|5");
    QTest::newRow("size 0: no primary key") << event + "/Original Media/a.wav" << "a.wav" << qint64(0)
                                            << MediaKind::audio << "a.wav" << context + "|audio"
                                            << std::optional<QString>();
    QTest::newRow("size unknown: no primary key") << event + "/Original Media/a.jpg" << "a.jpg" << qint64(-1)
                                                  << MediaKind::image << "a.jpg" << context + "|image"
                                                  << std::optional<QString>();
    QTest::newRow("outside Original Media: context starts with the bar")
        << "/Volumes/Disk/Media/b.mov" << "b.mov" << qint64(7) << MediaKind::video << "b.mov" << "|video"
        << std::optional<QString>("b.mov|7");
}

void TestLinkIdentityKeys::keys()
{
    QFETCH(QString, url);
    QFETCH(QString, name);
    QFETCH(qint64, size);
    QFETCH(MediaKind, kind);
    QFETCH(QString, normalizedName);
    QFETCH(QString, contextKey);
    QFETCH(std::optional<QString>, primaryKey);

    FCPMediaFile file;
    file.url = url;
    file.name = name;
    file.sizeBytes = size;
    file.mediaType = kind;
    const LinkIdentityKeys keys = LinkIdentityKeys::make(file);
    QCOMPARE(keys.normalizedName, normalizedName);
    QCOMPARE(keys.contextKey, contextKey);
    QCOMPARE(keys.primaryKey, primaryKey);
    QCOMPARE(keys.fallbackKey, contextKey + "|" + normalizedName);
}

void TestLinkIdentityKeys::givenSizeOverridesTheRecords()
{
    FCPMediaFile file;
    file.name = "a.mov";
    file.sizeBytes = -1;
    QCOMPARE(LinkIdentityKeys::make(file, 99).primaryKey, QString("a.mov|99"));
    QCOMPARE(LinkIdentityKeys::make(file).primaryKey, std::nullopt);
    QCOMPARE(LinkIdentityKeys::make(file).contextKey, QString("|video"));
}

void TestLinkIdentityKeys::chunked_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<int>>("chunkSizes");
    QTest::newRow("7 by 3") << 7 << 3 << QList<int>{3, 3, 1};
    QTest::newRow("7 by 10") << 7 << 10 << QList<int>{7};
    QTest::newRow("6 by 3") << 6 << 3 << QList<int>{3, 3};
    QTest::newRow("empty") << 0 << 3 << QList<int>{};
}

void TestLinkIdentityKeys::chunked()
{
    QFETCH(int, count);
    QFETCH(int, size);
    QFETCH(QList<int>, chunkSizes);
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(QString::number(i));
    const QList<QStringList> chunks = rc::chunked(list, size);
    QList<int> sizes;
    QStringList joined;
    for (const QStringList &chunk : chunks) {
        sizes.append(int(chunk.size()));
        joined.append(chunk);
    }
    QCOMPARE(sizes, chunkSizes);
    QCOMPARE(joined, list); // in list order
}

QTEST_GUILESS_MAIN(TestLinkIdentityKeys)
#include "tst_linkidentitykeys.moc"
