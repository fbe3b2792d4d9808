#include "appservices/MediaKindThenNameOrder.h"
#include "model/FCPMediaFile.h"
#include "model/FolderAnalysisResult.h"
#include "model/MediaFile.h"

#include <QtTest>

#include <algorithm>

using namespace rc;

namespace {

template<typename Record>
Record record(MediaKind kind, const QString &name)
{
    Record r;
    r.mediaType = kind;
    if constexpr (std::is_same_v<Record, MatchedFile>)
        r.fileName = name;
    else
        r.name = name;
    return r;
}

template<typename Record>
void compareBothWays(MediaKind kindA, const QString &nameA, MediaKind kindB, const QString &nameB, bool aFirst,
                     bool bFirst)
{
    const Record a = record<Record>(kindA, nameA), b = record<Record>(kindB, nameB);
    QCOMPARE(mediaKindThenNameOrder(a, b), aFirst);
    QCOMPARE(mediaKindThenNameOrder(b, a), bFirst);
}

} // namespace

class TestMediaOrder : public QObject
{
    Q_OBJECT

private slots:
    void kindFirstThenTheFindersNameOrder_data()
    {
        QTest::addColumn<MediaKind>("kindA");
        QTest::addColumn<QString>("nameA");
        QTest::addColumn<MediaKind>("kindB");
        QTest::addColumn<QString>("nameB");
        QTest::addColumn<bool>("aFirst");
        QTest::addColumn<bool>("bFirst");
        const auto V = MediaKind::video, A = MediaKind::audio, I = MediaKind::image;
        QTest::newRow("digits by value") << V << "Clip 2.mov" << V << "Clip 10.mov" << true << false;
        QTest::newRow("a name and its numbered sibling") << V << "Event" << V << "Event 2" << true << false;
        QTest::newRow("letters without regard to case") << A << "a.wav" << A << "B.wav" << true << false;
        QTest::newRow("names differing only in case are equal") << I << "clip.png" << I << "Clip.png" << false
                                                                 << false;
        QTest::newRow("the same name") << V << "A.mov" << V << "A.mov" << false << false;
        QTest::newRow("every video before every image") << V << "Z.mov" << I << "A.png" << true << false;
        QTest::newRow("every video before every audio file") << V << "Z.mov" << A << "A.wav" << true << false;
        QTest::newRow("every audio file before every image") << A << "Z.wav" << I << "A.png" << true << false;
        QTest::newRow("the same name of two kinds") << A << "Take.wav" << V << "Take.wav" << false << true;
    }

    void kindFirstThenTheFindersNameOrder()
    {
        QFETCH(MediaKind, kindA);
        QFETCH(QString, nameA);
        QFETCH(MediaKind, kindB);
        QFETCH(QString, nameB);
        QFETCH(bool, aFirst);
        QFETCH(bool, bFirst);
        compareBothWays<MediaFile>(kindA, nameA, kindB, nameB, aFirst, bFirst);
        compareBothWays<FCPMediaFile>(kindA, nameA, kindB, nameB, aFirst, bFirst);
        compareBothWays<MatchedFile>(kindA, nameA, kindB, nameB, aFirst, bFirst);
    }

    void aStableSortKeepsEqualNamesInTheirOrder()
    {
        QList<MatchedFile> files{record<MatchedFile>(MediaKind::image, "b.png"),
                                 record<MatchedFile>(MediaKind::video, "clip.mov"),
                                 record<MatchedFile>(MediaKind::audio, "a.wav"),
                                 record<MatchedFile>(MediaKind::video, "Clip.mov")};
        files[1].filePath = QStringLiteral("/first");
        files[3].filePath = QStringLiteral("/second");
        std::stable_sort(files.begin(), files.end(), mediaKindThenNameOrder);
        QStringList order;
        for (const MatchedFile &f : files)
            order << f.fileName + f.filePath;
        QCOMPARE(order, (QStringList{"clip.mov/first", "Clip.mov/second", "a.wav", "b.png"}));
    }
};

QTEST_GUILESS_MAIN(TestMediaOrder)
#include "tst_mediaorder.moc"
