#include "core/Localizable.h"
#include "model/Page3DisplaySnapshot.h"
#include "model/Page3MediaTypeFilter.h"
#include "model/Page3PreprocessSnapshot.h"
#include "model/PageTab.h"
#include "core/JsonStreamCodec.h"

#include "RecordJsonTesting.h"

#include <QtTest>

using namespace rc;
using rc::test::jsonObject;
using rc::test::withMember;

Q_DECLARE_METATYPE(rc::Page3MediaTypeFilter)
Q_DECLARE_METATYPE(rc::PageTab)

namespace {

const QUuid kFile = QUuid::fromString(QStringLiteral("AAAAAAAA-0000-4000-8000-000000000001"));
const QUuid kLink = QUuid::fromString(QStringLiteral("AAAAAAAA-0000-4000-8000-000000000002"));
const QDateTime kCreated(QDate(2024, 5, 1), QTime(9, 30, 0), Qt::UTC);

FCPMediaFile mediaFile(const QUuid &id, const QString &name, bool isLink)
{
    FCPMediaFile f;
    f.id = id;
    f.url = QStringLiteral("/Users/me/Trip.fcpbundle/Day 1/Original Media/") + name;
    f.name = name;
    f.size = QStringLiteral("2 KB");
    f.sizeBytes = 2000;
    f.mediaType = MediaKind::video;
    f.isSymlink = isLink;
    if (isLink)
        f.symlinkTarget = QStringLiteral("/Volumes/Media/Day1/") + name;
    return f;
}

Page3PreprocessSnapshot fullSnapshot()
{
    Page3PreprocessSnapshot s;
    const FCPMediaFile a = mediaFile(kFile, "a.mov", false);
    const FCPMediaFile b = mediaFile(kLink, "b.mov", true);
    s.flatFiles = {a, b};
    s.groupedFiles = {EventGroup{QStringLiteral("Day 1"), QStringLiteral("Day 1"), {a, b}}};
    s.fileByID = {{kFile, a}, {kLink, b}};
    s.eventPathMap = {{QStringLiteral("/Users/me/Trip.fcpbundle/Day 1"), QStringLiteral("Day 1")}};
    s.fileEventNameMap = {{kFile, QStringLiteral("Day 1")}, {kLink, QStringLiteral("Day 1")}};
    s.fileVolumeNameMap = {{kFile, QStringLiteral("Macintosh HD")}, {kLink, QStringLiteral("Media")}};
    s.symlinkDisplayPathMap = {{kLink, QStringLiteral("Media/Day1")}};
    s.originalLibraryNameMap = {{kFile, QStringLiteral("Trip")}};
    s.createdAt = kCreated;
    return s;
}

// An alternating key/value array as a map, so order does not matter.
QHash<QString, QJsonValue> pairs(const QJsonValue &array)
{
    QHash<QString, QJsonValue> out;
    const QJsonArray a = array.toArray();
    for (qsizetype i = 0; i + 1 < a.size(); i += 2)
        out.insert(a.at(i).toString(), a.at(i + 1));
    return out;
}

} // namespace

class TestPage3Snapshots : public QObject
{
    Q_OBJECT

private slots:
    void emptyLibrarySnapshot()
    {
        Page3PreprocessSnapshot s;
        s.createdAt = kCreated;
        const QJsonObject golden = jsonObject(
            "{'flatFiles':[],'groupedFiles':[],'fileByID':[],'eventPathMap':{},'fileEventNameMap':[],"
            "'fileVolumeNameMap':[],'symlinkDisplayPathMap':[],'originalLibraryNameMap':[],"
            "'snapshotVersion':2,'createdAt':'2024-05-01T09:30:00Z'}");
        QCOMPARE(s.toJson().toObject(), golden);
        const auto back = Page3PreprocessSnapshot::fromJson(golden, QString());
        QVERIFY(back);
        QCOMPARE(back->toJson().toObject(), golden);
        QCOMPARE(back->createdAt, kCreated);
        QCOMPARE(back->snapshotVersion, 2);
    }

    void idKeyedMapsAlternateKeyAndValue()
    {
        const QJsonObject json = fullSnapshot().toJson().toObject();
        const QJsonArray names = json.value("fileVolumeNameMap").toArray();
        QCOMPARE(names.size(), 4);
        const QHash<QString, QJsonValue> byKey = pairs(names);
        QCOMPARE(byKey.value("AAAAAAAA-0000-4000-8000-000000000001"), QJsonValue("Macintosh HD"));
        QCOMPARE(byKey.value("AAAAAAAA-0000-4000-8000-000000000002"), QJsonValue("Media"));
        const QHash<QString, QJsonValue> files = pairs(json.value("fileByID"));
        QCOMPARE(files.value("AAAAAAAA-0000-4000-8000-000000000002").toObject(),
                 mediaFile(kLink, "b.mov", true).toJson().toObject());
        QCOMPARE(json.value("eventPathMap").toObject(),
                 jsonObject("{'/Users/me/Trip.fcpbundle/Day 1':'Day 1'}"));
        QCOMPARE(json.value("groupedFiles").toArray().at(0).toObject().keys(),
                 QStringList({"eventName", "files", "id"}));
    }

    void roundTrip()
    {
        const QJsonObject json = fullSnapshot().toJson().toObject();
        const auto back = Page3PreprocessSnapshot::fromJson(json, QString());
        QVERIFY(back);
        QCOMPARE(back->toJson().toObject(), json);
        QCOMPARE(back->fileByID.value(kLink).symlinkTarget, std::optional<QString>("/Volumes/Media/Day1/b.mov"));
        QCOMPARE(back->symlinkDisplayPathMap.value(kLink), QStringLiteral("Media/Day1"));
        QCOMPARE(back->groupedFiles.at(0).files.size(), 2);
    }

    // The snapshot file is written and read without a tree: the streamed
    // text is the tree's text, and each reads the other's.
    void streamedFormIsTheTreeForm()
    {
        Page3PreprocessSnapshot full = fullSnapshot();
        full.mediaSignature = -7;
        const QJsonObject tree = full.toJson().toObject();
        QByteArray streamed;
        {
            json::StreamWriter writer(streamed);
            full.writeJson(writer);
            QVERIFY(!writer.failed());
        }
        QCOMPARE(QJsonDocument::fromJson(streamed).object(), tree);

        const QByteArray treeText = QJsonDocument(tree).toJson(QJsonDocument::Compact);
        json::PullReader in(treeText);
        Page3PreprocessSnapshot back;
        QVERIFY(Page3PreprocessSnapshot::readJson(in, back));
        QVERIFY(in.atEnd());
        QCOMPARE(back.toJson().toObject(), tree);
        QCOMPARE(back.mediaSignature, std::optional<qint64>(-7));
        QCOMPARE(back.fileByID.value(kLink).symlinkTarget, std::optional<QString>("/Volumes/Media/Day1/b.mov"));

        // A required member missing fails the streamed read as it fails the tree's.
        QJsonObject missing = tree;
        missing.remove("fileByID");
        const QByteArray missingText = QJsonDocument(missing).toJson(QJsonDocument::Compact);
        json::PullReader in2(missingText);
        Page3PreprocessSnapshot none;
        QVERIFY(!Page3PreprocessSnapshot::readJson(in2, none));
        QVERIFY(!Page3PreprocessSnapshot::fromJson(missing, QString()));
    }

    void decode_data()
    {
        QTest::addColumn<QJsonObject>("object");
        QTest::addColumn<bool>("decodes");
        const QJsonObject full = fullSnapshot().toJson().toObject();
        QTest::newRow("complete") << full << true;
        QTest::newRow("extra member ignored") << withMember(full, "libraryName", "Trip") << true;
        for (const char *member : {"flatFiles", "groupedFiles", "fileByID", "eventPathMap", "fileEventNameMap",
                                   "fileVolumeNameMap", "symlinkDisplayPathMap", "originalLibraryNameMap",
                                   "snapshotVersion", "createdAt"}) {
            QTest::addRow("%s absent", member) << withMember(full, member, QJsonValue::Undefined) << false;
            QTest::addRow("%s null", member) << withMember(full, member, QJsonValue::Null) << false;
        }
        QTest::newRow("flatFiles wrong type") << withMember(full, "flatFiles", QJsonObject()) << false;
        QTest::newRow("eventPathMap as an array") << withMember(full, "eventPathMap", QJsonArray()) << false;
        QTest::newRow("fileEventNameMap as an object") << withMember(full, "fileEventNameMap", QJsonObject()) << false;
        QTest::newRow("snapshotVersion wrong type") << withMember(full, "snapshotVersion", "2") << false;
        QTest::newRow("createdAt not a date") << withMember(full, "createdAt", "yesterday") << false;
        QTest::newRow("media kind names no case")
            << withMember(full, "flatFiles.0.mediaType", QJsonObject{{"movie", QJsonObject()}}) << false;
        QTest::newRow("odd-length id array")
            << withMember(full, "originalLibraryNameMap", QJsonArray{kFile.toString(QUuid::WithoutBraces)}) << false;
        QTest::newRow("key not a UUID")
            << withMember(full, "originalLibraryNameMap", QJsonArray{"file-1", "Trip"}) << false;
        QTest::newRow("value of wrong type in id array")
            << withMember(full, "symlinkDisplayPathMap", QJsonArray{"AAAAAAAA-0000-4000-8000-000000000002", 5})
            << false;
        QTest::newRow("event group without eventName")
            << withMember(full, "groupedFiles.0.eventName", QJsonValue::Undefined) << false;
        QTest::newRow("event group files null") << withMember(full, "groupedFiles.0.files", QJsonValue::Null) << false;
        QTest::newRow("event group id wrong type") << withMember(full, "groupedFiles.0.id", 1) << false;
    }
    void decode()
    {
        QFETCH(QJsonObject, object);
        QFETCH(bool, decodes);
        const auto s = Page3PreprocessSnapshot::fromJson(object, QString());
        QCOMPARE(s.has_value(), decodes);
        if (decodes)
            QCOMPARE(s->flatFiles.size(), 2);
    }

    void mediaTypeFilter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<Page3MediaTypeFilter>>("filter");
        QTest::newRow("image") << "image" << std::optional(Page3MediaTypeFilter::image);
        QTest::newRow("all") << "all" << std::optional(Page3MediaTypeFilter::all);
        QTest::newRow("capital Video") << "Video" << std::optional<Page3MediaTypeFilter>();
        QTest::newRow("empty") << "" << std::optional<Page3MediaTypeFilter>();
    }
    void mediaTypeFilter()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<Page3MediaTypeFilter>, filter);
        QCOMPARE(page3MediaTypeFilterFromText(text), filter);
        if (filter)
            QCOMPARE(page3MediaTypeFilterText(*filter), text);
    }

    void pageTabs_data()
    {
        QTest::addColumn<PageTab>("tab");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("titleKey");
        QTest::addColumn<QString>("tooltipKey");
        QTest::newRow("page1") << PageTab::page1 << "page1" << "page_1" << "page_1_tooltip";
        QTest::newRow("page2") << PageTab::page2 << "page2" << "page_2" << "page_2_tooltip";
        QTest::newRow("page3") << PageTab::page3 << "page3" << "page_3" << "page_3_tooltip";
    }
    void pageTabs()
    {
        QFETCH(PageTab, tab);
        QFETCH(QString, raw);
        QFETCH(QString, titleKey);
        QFETCH(QString, tooltipKey);
        QCOMPARE(pageTabText(tab), raw);
        QCOMPARE(pageTabFromText(raw), std::optional(tab));
        QCOMPARE(pageTabTitleKey(tab), titleKey);
        QCOMPARE(pageTabTooltipKey(tab), tooltipKey);
        QCOMPARE(pageTabTitle(tab), localized(titleKey));
        QCOMPARE(pageTabTooltip(tab), localized(tooltipKey));
        QCOMPARE(pageTabFromText(raw.toUpper()), std::nullopt);
    }

    void emptyDisplaySnapshot()
    {
        const Page3DisplaySnapshot &e = Page3DisplaySnapshot::empty();
        QCOMPARE(&e, &Page3DisplaySnapshot::empty());
        QCOMPARE(e.mediaTypeFilter, Page3MediaTypeFilter::all);
        QCOMPARE(e.symlinkFilter, SymlinkVisibilityFilter::all);
        QVERIFY(!e.showEventGrouping);
        QVERIFY(e.showVolumeGrouping);
        QVERIFY(e.collapsedEvents.isEmpty() && e.collapsedVolumes.isEmpty());
        QVERIFY(e.flatFiles.isEmpty() && e.groupedFiles.isEmpty() && e.volumeGroups.isEmpty()
                && e.volumeEventGroups.isEmpty() && e.displayItems.isEmpty());
    }

    void displayItemIds()
    {
        using Item = Page3MediaDisplayItem;
        const Item volume{Item::VolumeHeader{Item::volumeHeaderID("Media"), "Media", 3, 2, 1, 0, false, false}};
        const Item file{Item::File{Item::fileID(kFile.toString()), "Media", "Day 1", mediaFile(kFile, "a.mov", false), 16}};
        const Item event{Item::EventHeader{Item::eventHeaderID("Day 1"), "Media", "Day 1", 1, 1, 0, 0}};
        QCOMPARE(volume.id(), QStringLiteral("vol_Media"));
        QCOMPARE(event.id(), QStringLiteral("evt_Day 1"));
        QVERIFY(file.id().startsWith("file_"));
    }
};

QTEST_GUILESS_MAIN(TestPage3Snapshots)
#include "tst_page3snapshots.moc"
