#include "model/FileSizeFormat.h"
#include "core/JsonCoding.h"
#include "model/FolderAnalysisResult.h"

#include "RecordJsonTesting.h"

#include <QtTest>

using namespace rc;
using rc::test::jsonObject;
using rc::test::jsonValue;

namespace {

MatchedFile file(const QString &path, MatchType type = MatchType::original)
{
    return MatchedFile{QUuid::createUuid(), path, path.section(u'/', -1), type, 10, MediaKind::video, "10 bytes"};
}

DuplicateFileInfo duplicate(const QString &path)
{
    return DuplicateFileInfo{QUuid::createUuid(), path, path.section(u'/', -1), path.section(u'/', 0, -2), 10,
                             MediaKind::audio, "10 bytes"};
}

// Two libraries: A uses /f/1 and /f/2, B uses /f/2 (a link) and /f/3.
FolderAnalysisResult sample()
{
    FolderAnalysisResult r;
    r.totalFiles = 5;
    r.usedFiles = 3;
    r.reusableFilePaths = {"/f/4", "/f/5"};
    r.reusableFiles = 2;
    r.libraryMatches = {
        LibraryMatch{QUuid::createUuid(), "/L/A.fcpbundle", "A", {file("/f/1"), file("/f/2")}},
        LibraryMatch{QUuid::createUuid(), "/L/B.fcpbundle", "B", {file("/f/2", MatchType::symlink), file("/f/3")}},
    };
    return r;
}

QJsonObject goldenResult()
{
    return jsonObject(
        "{'totalFiles':3,'usedFiles':1,'reusableFiles':1,'reusableFilePaths':['/f/r.mov'],"
        "'libraryMatches':[{'id':'11111111-2222-3333-4444-555555555555','libraryPath':'/L/A.fcpbundle',"
        "  'libraryName':'A','matchedFiles':[{'id':'AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE','filePath':'/f/a.mov',"
        "  'fileName':'a.mov','matchType':'symlink','sizeBytes':2000,'mediaType':{'video':{}},'size':'2 KB'}]}],"
        "'duplicateFiles':[{'id':'00000000-0000-0000-0000-000000000001','url':'file:///Volumes/B/a%20copy.mov',"
        "  'fileName':'a copy.mov','folderPath':'/Volumes/B','sizeBytes':2000,'mediaType':{'image':{}},'size':'2 KB'}]}");
}

} // namespace

class TestFolderAnalysisResult : public QObject
{
    Q_OBJECT

private slots:
    void removingNothingKeepsDisagreeingCounts()
    {
        FolderAnalysisResult r = sample();
        r.totalFiles = 99;
        const FolderAnalysisResult out = r.removingPaths({});
        QCOMPARE(out.toJson(), r.toJson());
    }

    void removingPaths()
    {
        const FolderAnalysisResult r = sample();
        const FolderAnalysisResult out = r.removingPaths({"/f/1", "/f/3", "/f/5"});
        // A keeps /f/2 and its id; B keeps /f/2 (the same file, counted once).
        QCOMPARE(out.libraryMatches.size(), 2);
        QCOMPARE(out.libraryMatches[0].id, r.libraryMatches[0].id);
        QCOMPARE(out.libraryMatches[0].matchedFiles.size(), 1);
        QCOMPARE(out.libraryMatches[0].matchedFiles[0].id, r.libraryMatches[0].matchedFiles[1].id);
        QCOMPARE(out.usedFiles, qint64(1));
        QCOMPARE(out.totalFiles, qint64(2));
        QCOMPARE(out.reusableFilePaths, QStringList{"/f/4"});
        QCOMPARE(out.reusableFiles, qint64(1));
        QVERIFY(!out.duplicateFiles);
        QCOMPARE(r.libraryMatches[0].matchedFiles.size(), 2); // input unchanged

        const FolderAnalysisResult dropped = r.removingPaths({"/f/1", "/f/2"});
        QCOMPARE(dropped.libraryMatches.size(), 1);
        QCOMPARE(dropped.libraryMatches[0].libraryName, QStringLiteral("B"));
    }

    void removingCountsEveryPathAndStopsAtZero()
    {
        FolderAnalysisResult r = sample();
        r.totalFiles = 3;
        QCOMPARE(r.removingPaths({"/x/1", "/x/2", "/x/3", "/x/4", "/x/5"}).totalFiles, qint64(0));
        QCOMPARE(r.removingPaths({"/never/there"}).totalFiles, qint64(2));
    }

    void removingFiltersDuplicatesByURLPath()
    {
        FolderAnalysisResult r = sample();
        r.duplicateFiles = QList<DuplicateFileInfo>{duplicate("/d/1"), duplicate("/d/2")};
        const FolderAnalysisResult out = r.removingPaths({"/d/1"});
        QVERIFY(out.duplicateFiles);
        QCOMPARE(out.duplicateFiles->size(), 1);
        QCOMPARE(out.duplicateFiles->at(0).url, QStringLiteral("/d/2"));
    }

    void removingMatchesCanonicallyEquivalentPaths()
    {
        FolderAnalysisResult r;
        r.totalFiles = 1;
        r.libraryMatches = {LibraryMatch{QUuid::createUuid(), "/L", "L", {file(QString::fromUtf8("/f/Cafe\u0301.mov"))}}};
        QVERIFY(r.removingPaths({QString::fromUtf8("/f/Caf\u00e9.mov")}).libraryMatches.isEmpty());
    }

    void addingReusablePaths_data()
    {
        QTest::addColumn<qint64>("delta");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QStringList>("reusable");
        QTest::addColumn<qint64>("reusableCount");
        // sample() has totalFiles 5, paths /f/4 and /f/5, and a stale count 7.
        QTest::newRow("nothing to add") << qint64(0) << QStringList{} << qint64(5) << QStringList{"/f/4", "/f/5"} << qint64(7);
        QTest::newRow("negative count and no paths") << qint64(-2) << QStringList{} << qint64(5)
                                                    << QStringList{"/f/4", "/f/5"} << qint64(7);
        QTest::newRow("present path only recounts") << qint64(0) << QStringList{"/f/4"} << qint64(5)
                                                   << QStringList{"/f/4", "/f/5"} << qint64(2);
        QTest::newRow("new paths appended in order") << qint64(2) << QStringList{"/f/7", "/f/5", "/f/6"} << qint64(7)
                                                    << QStringList{"/f/4", "/f/5", "/f/7", "/f/6"} << qint64(4);
        QTest::newRow("count alone") << qint64(3) << QStringList{} << qint64(8) << QStringList{"/f/4", "/f/5"} << qint64(2);
        QTest::newRow("negative count with paths") << qint64(-1) << QStringList{"/f/8"} << qint64(4)
                                                  << QStringList{"/f/4", "/f/5", "/f/8"} << qint64(3);
    }
    void addingReusablePaths()
    {
        QFETCH(qint64, delta);
        QFETCH(QStringList, paths);
        QFETCH(qint64, total);
        QFETCH(QStringList, reusable);
        QFETCH(qint64, reusableCount);
        FolderAnalysisResult r = sample();
        r.reusableFiles = 7;
        const FolderAnalysisResult out = r.addingReusablePaths(delta, paths);
        QCOMPARE(out.totalFiles, total);
        QCOMPARE(out.reusableFilePaths, reusable);
        QCOMPARE(out.reusableFiles, reusableCount);
        QCOMPARE(out.usedFiles, r.usedFiles);
        QCOMPARE(out.libraryMatches.size(), r.libraryMatches.size());
    }

    void matchedPathsAndFilter()
    {
        const FolderAnalysisResult r = sample();
        QCOMPARE(allMatchedFilePaths(r.libraryMatches), (QSet<QString>{"/f/1", "/f/2", "/f/3"}));
        QVERIFY(allMatchedFilePaths({}).isEmpty());

        const FolderAnalysisResult unused = filterLibraryMatches("/f/9", r.libraryMatches);
        QCOMPARE(unused.totalFiles, qint64(1));
        QCOMPARE(unused.usedFiles, qint64(0));
        QVERIFY(unused.libraryMatches.isEmpty());

        const FolderAnalysisResult shared = filterLibraryMatches("/f/2", r.libraryMatches);
        QCOMPARE(shared.totalFiles, qint64(1));
        QCOMPARE(shared.usedFiles, qint64(1));
        QCOMPARE(shared.reusableFiles, qint64(0));
        QVERIFY(!shared.duplicateFiles);
        QCOMPARE(shared.libraryMatches.size(), 2);
        for (int i = 0; i < 2; ++i) {
            QVERIFY(shared.libraryMatches[i].id != r.libraryMatches[i].id);
            QCOMPARE(shared.libraryMatches[i].libraryPath, r.libraryMatches[i].libraryPath);
            QCOMPARE(shared.libraryMatches[i].matchedFiles.size(), 1);
            QCOMPARE(shared.libraryMatches[i].matchedFiles[0].id, r.libraryMatches[i].matchedFiles[i == 0 ? 1 : 0].id);
        }
    }

    void goldenAndRoundTrip()
    {
        auto r = FolderAnalysisResult::fromJson(goldenResult(), {});
        QVERIFY(r);
        QCOMPARE(r->duplicateFiles->at(0).url, QStringLiteral("/Volumes/B/a copy.mov"));
        QCOMPARE(r->libraryMatches[0].matchedFiles[0].matchType, MatchType::symlink);
        QCOMPARE(r->toJson().toObject(), goldenResult());
        auto bytes = json::sharedJSONEncoder().encode(*r);
        QVERIFY(bytes);
        auto back = json::sharedJSONDecoder().decode<FolderAnalysisResult>(*bytes);
        QVERIFY(back);
        QCOMPARE(back->toJson().toObject(), goldenResult());
        QCOMPARE(matchTypeFromRawText("original"), std::optional(MatchType::original));
        QVERIFY(!matchTypeFromRawText("Original"));
    }

    void decoding_data()
    {
        rc::test::addMemberDecodingColumns();
        const QJsonValue absent(QJsonValue::Undefined);
        const QJsonValue null(QJsonValue::Null);
        const QString mf = "libraryMatches.0.matchedFiles.0.";
        const QString df = "duplicateFiles.0.";
        auto row = [](const char *name) -> QTestData & { return QTest::newRow(name); };
        row("reusableFiles absent reads 0") << "reusableFiles" << absent << true << QJsonValue(0);
        row("reusableFilePaths null reads empty") << "reusableFilePaths" << null << true << QJsonValue(QJsonArray{});
        row("reusableFilePaths wrong item type") << "reusableFilePaths" << jsonValue("['/a', 3]") << false << absent;
        row("totalFiles absent") << "totalFiles" << absent << false << absent;
        row("usedFiles wrong type") << "usedFiles" << QJsonValue("1") << false << absent;
        row("libraryMatches absent") << "libraryMatches" << absent << false << absent;
        row("duplicateFiles null reads absent") << "duplicateFiles" << null << true << absent;
        row("duplicateFiles wrong type") << "duplicateFiles" << QJsonValue(QJsonObject{}) << false << absent;
        row("library id not a UUID") << "libraryMatches.0.id" << QJsonValue("x") << false << absent;
        row("library name absent") << "libraryMatches.0.libraryName" << absent << false << absent;
        row("matchType names no case") << mf + "matchType" << QJsonValue("hardlink") << false << absent;
        row("matchType in another case") << mf + "matchType" << QJsonValue("Symlink") << false << absent;
        row("matched size absent, sizeBytes 2000") << mf + "size" << absent << true << QJsonValue(formatFileSize(2000));
        row("matched size null") << mf + "size" << null << true << QJsonValue(formatFileSize(2000));
        row("matched size wrong type") << mf + "size" << QJsonValue(5) << false << absent;
        row("matched mediaType names no case") << mf + "mediaType" << jsonValue("{'film':{}}") << false << absent;
        row("matched filePath absent") << mf + "filePath" << absent << false << absent;
        row("duplicate url not a file URL") << df + "url" << QJsonValue("not a url") << false << absent;
        row("duplicate size absent") << df + "size" << absent << true << QJsonValue(formatFileSize(2000));
        row("duplicate folderPath null") << df + "folderPath" << null << false << absent;
        row("extra member in a matched file") << mf + "note" << QJsonValue("x") << true << absent;
        row("extra member at the top") << "version" << QJsonValue(2) << true << absent;
    }
    void decoding() { rc::test::compareMemberDecoding<FolderAnalysisResult>(goldenResult()); }

    void sizeTextFromCount_data()
    {
        QTest::addColumn<qint64>("sizeBytes");
        QTest::addColumn<QString>("size");
        QTest::newRow("zero is empty") << qint64(0) << "";
        QTest::newRow("negative is empty") << qint64(-1) << "";
        QTest::newRow("positive is the byte-count text") << qint64(1500000) << formatFileSize(1500000);
    }
    void sizeTextFromCount()
    {
        QFETCH(qint64, sizeBytes);
        QFETCH(QString, size);
        QJsonObject m = rc::test::memberAt(goldenResult(), "libraryMatches.0.matchedFiles.0").toObject();
        m.remove("size");
        m.insert("sizeBytes", sizeBytes);
        auto decoded = MatchedFile::fromJson(m, {});
        QVERIFY(decoded);
        QCOMPARE(decoded->size, size);
        if (sizeBytes > 0)
            QVERIFY(decoded->size.contains(u' '));
    }
};

QTEST_GUILESS_MAIN(TestFolderAnalysisResult)
#include "tst_folderanalysisresult.moc"
