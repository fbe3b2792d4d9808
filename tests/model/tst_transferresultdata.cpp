#include "model/TransferResultData.h"

#include <QtTest>

using namespace rc;
using Data = TransferResultData;

Q_DECLARE_METATYPE(rc::TransferResultData::Status)
Q_DECLARE_METATYPE(rc::TransferMode)

namespace {

LibraryEmbedSummary embedSummary()
{
    LibraryEmbedSummary s;
    s.id = QUuid::createUuid();
    s.libraryURL = QStringLiteral("/Users/me/Movies/Trip.fcpbundle");
    s.libraryDisplayName = QStringLiteral("Trip");
    s.successCount = 2;
    s.failedCount = 1;
    s.totalBytes = 3000;
    s.successItems = {{QUuid::createUuid(), "a.mov", "/Users/me/Movies/Trip.fcpbundle/E/Original Media/a.mov", {}},
                      {QUuid::createUuid(), "b.mov", "/Users/me/Movies/Trip.fcpbundle/E/Original Media/b.mov", {}}};
    s.failedItems = {{QUuid::createUuid(), "c.mov", "/Users/me/Movies/Trip.fcpbundle/F/Original Media/c.mov",
                      QStringLiteral("no space")}};
    return s;
}

ExternalCopySummary externalSummary()
{
    ExternalCopySummary s;
    s.id = QUuid::createUuid();
    s.destinationName = QStringLiteral("Archive");
    s.mode = TransferMode::move;
    s.successCount = 2;
    s.failedCount = 1;
    s.totalBytes = 77;
    s.destinationURL = QStringLiteral("/Volumes/Archive");
    s.results = {
        {QUuid::createUuid(), "a.mov", "/Volumes/Media/Day1/a.mov", QStringLiteral("/Volumes/Archive/a.mov"), true, {}},
        {QUuid::createUuid(), "b.mov", "/Volumes/Media/Day1/b.mov", std::nullopt, true, {}},
        {QUuid::createUuid(), "c.mov", "/Volumes/Media/Day1/c.mov", QStringLiteral("/Volumes/Archive/c.mov"), false,
         QStringLiteral("read error")}};
    return s;
}

QStringList rowSummary(const QList<Data::SummaryRow> &rows)
{
    QStringList out;
    for (const Data::SummaryRow &r : rows) {
        QStringList args;
        for (qint64 a : r.text.arguments)
            args << QString::number(a);
        out << r.icon + u'|' + QString::number(int(r.tint)) + u'|' + r.text.key + u'|' + args.join(u',');
    }
    return out;
}

} // namespace

class TestTransferResultData : public QObject
{
    Q_OBJECT

private slots:
    void commonSourceName_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<std::optional<QString>>("expected");
        const std::optional<QString> none;
        QTest::newRow("empty list") << QStringList() << none;
        QTest::newRow("one folder") << QStringList{"/Volumes/Media/Day1/a.mov", "/Volumes/Media/Day1/b.mov"}
                                    << std::optional<QString>("Day1");
        QTest::newRow("two folders") << QStringList{"/Volumes/Media/Day1/a.mov", "/Volumes/Media/Day2/b.mov"} << none;
        QTest::newRow("bare names") << QStringList{"a.mov", "b.mov"} << none;
        QTest::newRow("files at the root") << QStringList{"/a.mov"} << none;
        QTest::newRow("equivalent spellings of one folder")
            << QStringList{"/Volumes/M/Caf\u00e9/a.mov", "/Volumes/M/Cafe\u0301/b.mov"}
            << std::optional<QString>("Caf\u00e9");
    }
    void commonSourceName()
    {
        QFETCH(QStringList, paths);
        QFETCH(std::optional<QString>, expected);
        QCOMPARE(Data::commonSourceName(paths), expected);
    }

    void embedRows_data()
    {
        QTest::addColumn<qint64>("deleted");
        QTest::addColumn<qint64>("deleteFailed");
        QTest::addColumn<qint64>("kept");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("no counts, no rows") << qint64(0) << qint64(0) << qint64(0) << QStringList();
        QTest::newRow("all three, in order")
            << qint64(1) << qint64(2) << qint64(3)
            << QStringList{"trash|0|library_embed_result_deleted_count %lld|1",
                           "exclamationmark.triangle|3|library_embed_result_delete_failed_count %lld|2",
                           "shield|0|library_embed_result_kept_by_policy_count %lld|3"};
        QTest::newRow("only kept by policy") << qint64(0) << qint64(0) << qint64(5)
                                             << QStringList{"shield|0|library_embed_result_kept_by_policy_count %lld|5"};
    }
    void embedRows()
    {
        QFETCH(qint64, deleted);
        QFETCH(qint64, deleteFailed);
        QFETCH(qint64, kept);
        QFETCH(QStringList, rows);
        LibraryEmbedSummary s = embedSummary();
        s.deletedCount = deleted;
        s.failedDeletionCount = deleteFailed;
        s.keptByPolicyCount = kept;
        const Data d = Data::fromLibraryEmbed(s);
        QCOMPARE(rowSummary(d.extraRows), rows);
        QSet<QUuid> ids;
        for (const auto &r : d.extraRows)
            ids.insert(r.id);
        QCOMPARE(ids.size(), rows.size());
    }

    // The heading says how the run ended: a run with failures never reads
    // as complete, and one where nothing was done reads as failed.
    void embedStatusAndTitle_data()
    {
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<qint64>("succeeded");
        QTest::addColumn<qint64>("failed");
        QTest::addColumn<Data::Status>("status");
        QTest::addColumn<QString>("title");
        QTest::newRow("clean") << false << qint64(2) << qint64(0) << Data::Status::success
                               << "library_embed_result_completed";
        QTest::newRow("some failed") << false << qint64(2) << qint64(2) << Data::Status::partial
                                     << "library_embed_result_partial";
        QTest::newRow("every one failed") << false << qint64(0) << qint64(1) << Data::Status::partial
                                          << "library_embed_result_failed";
        QTest::newRow("cancelled with failures") << true << qint64(0) << qint64(2) << Data::Status::cancelled
                                                 << "library_embed_result_cancelled";
    }
    void embedStatusAndTitle()
    {
        QFETCH(bool, cancelled);
        QFETCH(qint64, succeeded);
        QFETCH(qint64, failed);
        QFETCH(Data::Status, status);
        QFETCH(QString, title);
        LibraryEmbedSummary s = embedSummary();
        s.wasCancelled = cancelled;
        s.successCount = succeeded;
        s.failedCount = failed;
        const Data d = Data::fromLibraryEmbed(s);
        QCOMPARE(d.status, status);
        QCOMPARE(d.title, UiText::fromKey(title));
    }

    void embedSheet()
    {
        const LibraryEmbedSummary s = embedSummary();
        const Data d = Data::fromLibraryEmbed(s);
        QVERIFY(!d.id.isNull());
        QVERIFY(d.id != Data::fromLibraryEmbed(s).id);
        // Successful items lie in one folder, "Original Media".
        QCOMPARE(d.sourceName, UiText::plain(QStringLiteral("Original Media")));
        QVERIFY(d.sourceIcon.kind == Data::DestinationIcon::Kind::folder);
        QCOMPARE(d.sourceIcon.tint, Data::FolderTint::purple);
        QVERIFY(d.destinationIcon.kind == Data::DestinationIcon::Kind::libraryFile);
        QCOMPARE(d.destinationIcon.path, s.libraryURL);
        QCOMPARE(d.destinationName, QStringLiteral("Trip"));
        QCOMPARE(d.destinationURL, std::optional(s.libraryURL));
        QCOMPARE(d.totalBytes, 3000);
        QCOMPARE(d.successCount, 2);
        QCOMPARE(d.failedCount, 1);
        QCOMPARE(d.successItems.size(), 2);
        QCOMPARE(d.successItems.at(1).id, s.successItems.at(1).id);
        QCOMPARE(d.successItems.at(1).path, s.successItems.at(1).path);
        QVERIFY(!d.successItems.at(0).error);
        QCOMPARE(d.failedItems.size(), 1);
        QCOMPARE(d.failedItems.at(0).error, std::optional<QString>("no space"));
        QVERIFY(d.reanalysis.kind == Data::Reanalysis::Kind::library);
        QCOMPARE(d.reanalysis.libraryURL, s.libraryURL);
    }

    void embedSourceNameFallsBackToTheGenericText()
    {
        LibraryEmbedSummary s = embedSummary();
        s.successItems.append({QUuid::createUuid(), "d.mov", "/Volumes/Other/d.mov", {}});
        QCOMPARE(Data::fromLibraryEmbed(s).sourceName, UiText::fromKey("transfer_result_source_generic"));
        s.successItems.clear();
        QCOMPARE(Data::fromLibraryEmbed(s).sourceName, UiText::fromKey("transfer_result_source_generic"));
    }

    void externalTitle_data()
    {
        QTest::addColumn<TransferMode>("mode");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<qint64>("succeeded");
        QTest::addColumn<qint64>("failed");
        QTest::addColumn<bool>("linkLeftBehind");
        QTest::addColumn<QString>("title");
        QTest::newRow("move") << TransferMode::move << false << qint64(3) << qint64(0) << false
                              << "page3_external_result_title";
        QTest::newRow("move, one of three failed") << TransferMode::move << false << qint64(2) << qint64(1) << false
                                                   << "page3_external_result_title_partial";
        QTest::newRow("move, the only file failed (a full drive)")
            << TransferMode::move << false << qint64(0) << qint64(1) << false << "page3_external_result_title_failed";
        QTest::newRow("move done, a link left behind")
            << TransferMode::move << false << qint64(1) << qint64(0) << true << "page3_external_result_title_partial";
        QTest::newRow("relocate") << TransferMode::relocate << false << qint64(3) << qint64(0) << false
                                  << "page3_external_result_title_copy";
        QTest::newRow("backup, every one failed") << TransferMode::backup << false << qint64(0) << qint64(2) << false
                                                  << "page3_external_result_title_copy_failed";
        QTest::newRow("backup, some failed") << TransferMode::backup << false << qint64(1) << qint64(2) << false
                                             << "page3_external_result_title_copy_partial";
        QTest::newRow("cancelled move") << TransferMode::move << true << qint64(2) << qint64(1) << false
                                        << "page3_external_cancelled";
    }
    void externalTitle()
    {
        QFETCH(TransferMode, mode);
        QFETCH(bool, cancelled);
        QFETCH(qint64, succeeded);
        QFETCH(qint64, failed);
        QFETCH(bool, linkLeftBehind);
        QFETCH(QString, title);
        ExternalCopySummary s = externalSummary();
        s.mode = mode;
        s.wasCancelled = cancelled;
        s.successCount = succeeded;
        s.failedCount = failed;
        if (linkLeftBehind)
            s.relinkFailures.append(ExternalRelinkFailure{});
        const Data d = Data::fromPage3External(s);
        QCOMPARE(d.title, UiText::fromKey(title));
        QCOMPARE(d.status, cancelled                          ? Data::Status::cancelled
                           : failed > 0 || linkLeftBehind ? Data::Status::partial
                                                          : Data::Status::success);
    }

    void externalRelinkRow_data()
    {
        QTest::addColumn<qint64>("relinked");
        QTest::addColumn<qint64>("libraries");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("no relinks despite libraries") << qint64(0) << qint64(3) << QStringList();
        QTest::newRow("relinks") << qint64(4) << qint64(2)
                                 << QStringList{"link|4|page3_external_result_relinked %lld %lld|4,2"};
    }
    void externalRelinkRow()
    {
        QFETCH(qint64, relinked);
        QFETCH(qint64, libraries);
        QFETCH(QStringList, rows);
        ExternalCopySummary s = externalSummary();
        s.relinkedSymlinkCount = relinked;
        s.affectedLibraryCount = libraries;
        QCOMPARE(rowSummary(Data::fromPage3External(s).extraRows), rows);
    }

    void externalSheet()
    {
        const ExternalCopySummary s = externalSummary();
        const Data d = Data::fromPage3External(s);
        QCOMPARE(d.successItems.size(), 2);
        QCOMPARE(d.successItems.at(0).path, QStringLiteral("/Volumes/Archive/a.mov"));
        // A success without a new place shows where it was.
        QCOMPARE(d.successItems.at(1).path, QStringLiteral("/Volumes/Media/Day1/b.mov"));
        QCOMPARE(d.failedItems.size(), 1);
        // A failure shows its old place even when it has a new path.
        QCOMPARE(d.failedItems.at(0).path, QStringLiteral("/Volumes/Media/Day1/c.mov"));
        QCOMPARE(d.failedItems.at(0).error, std::optional<QString>("read error"));
        QCOMPARE(d.failedItems.at(0).id, s.results.at(2).id);
        QCOMPARE(d.sourceName, UiText::plain(QStringLiteral("Day1")));
        QCOMPARE(d.sourceIcon.tint, Data::FolderTint::indigo);
        QCOMPARE(d.destinationIcon.tint, Data::FolderTint::indigo);
        QVERIFY(d.destinationIcon.kind == Data::DestinationIcon::Kind::folder);
        QCOMPARE(d.destinationName, QStringLiteral("Archive"));
        QCOMPARE(d.destinationURL, s.destinationURL);
        QCOMPARE(d.totalBytes, 77);
        QVERIFY(d.reanalysis.kind == Data::Reanalysis::Kind::none);

        ExternalCopySummary noDestination = s;
        noDestination.destinationURL.reset();
        QVERIFY(!Data::fromPage3External(noDestination).destinationURL);
    }

    void textsFillTheirNumbersInOrder()
    {
        QCOMPARE(UiText::fromKey("page3_external_result_relinked %lld %lld", {4, 2}).text(),
                 QStringLiteral("Links re-pointed: 4, in libraries: 2"));
        // Keys without a catalog entry show as the key, numbers in place.
        QCOMPARE(UiText::fromKey("no_such_catalog_key %lld %lld", {4, 2}).text(),
                 QStringLiteral("no_such_catalog_key 4 2"));
        QCOMPARE(UiText::plain(QStringLiteral("Day1 %lld")).text(), QStringLiteral("Day1 %lld"));
    }
};

QTEST_GUILESS_MAIN(TestTransferResultData)
#include "tst_transferresultdata.moc"
