#include "platform/KeyedArchive.h"

#include "support/KeyedArchiveWriter.h"

#include <QTest>

using namespace rc;
using platform::ArchivedValue;
using platform::KeyedArchiveError;
using test::KeyedArchiveWriter;
using Uid = KeyedArchiveWriter::Uid;

Q_DECLARE_METATYPE(rc::platform::ArchivedValue)

namespace {

platform::KeyedArchiveOptions foundationOptions()
{
    platform::KeyedArchiveOptions options;
    options.allowedClasses = platform::keyedArchiveFoundationClasses();
    return options;
}

QDateTime utc(qint64 msecs)
{
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
}

ArchivedValue sampleTree()
{
    return ArchivedValue::fromStringKeyed({
        {QStringLiteral("name"), ArchivedValue::fromString(QStringLiteral("Clip 한글.mov"))},
        {QStringLiteral("size"), ArchivedValue::fromInteger(1234567890123)},
        {QStringLiteral("offset"), ArchivedValue::fromInteger(-5)},
        {QStringLiteral("rate"), ArchivedValue::fromReal(48000.5)},
        {QStringLiteral("flag"), ArchivedValue::fromBool(true)},
        {QStringLiteral("bytes"), ArchivedValue::fromData(QByteArray("\x00\x01\xff", 3))},
        {QStringLiteral("when"), ArchivedValue::fromDate(utc(1700000000123))},
        {QStringLiteral("id"), ArchivedValue::fromUuid(QUuid("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"))},
        {QStringLiteral("none"), ArchivedValue()},
        {QStringLiteral("codecs"), ArchivedValue::fromArray({ArchivedValue::fromString(QStringLiteral("avc1")),
                                                             ArchivedValue::fromString(QStringLiteral("aac"))})},
        {QStringLiteral("nested"),
         ArchivedValue::fromStringKeyed({{QStringLiteral("empty"), ArchivedValue::fromArray({})}})},
    });
}

// An archive whose root is the object the callback adds.
template<typename Build>
QByteArray archiveOf(Build build, KeyedArchiveWriter::Format format = KeyedArchiveWriter::Format::binary)
{
    KeyedArchiveWriter writer;
    const Uid root = build(writer);
    writer.setTop(QStringLiteral("root"), root);
    return writer.toBytes(format);
}

} // namespace

class TestKeyedArchive : public QObject
{
    Q_OBJECT

private slots:
    void decodesValidArchives_data();
    void decodesValidArchives();
    void refusesTruncatedInput_data();
    void refusesTruncatedInput();
    void refusesHostileArchives_data();
    void refusesHostileArchives();
    void sharedObjectsDecodeOnce();
};

void TestKeyedArchive::decodesValidArchives_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<ArchivedValue>("expected");

    const ArchivedValue tree = sampleTree();
    QTest::newRow("binary tree of every kind") << KeyedArchiveWriter::archive(tree) << tree;
    QTest::newRow("XML tree with CF$UID references")
        << KeyedArchiveWriter::archive(tree, KeyedArchiveWriter::Format::xml) << tree;
    QTest::newRow("bare string root")
        << KeyedArchiveWriter::archive(ArchivedValue::fromString(QStringLiteral("x")))
        << ArchivedValue::fromString(QStringLiteral("x"));

    QTest::newRow("NSMutableString with inline text") << archiveOf([](KeyedArchiveWriter &w) {
        return w.addObject(w.addClass(QStringLiteral("NSMutableString")),
                           {{QStringLiteral("NS.string"), QStringLiteral("inline")}});
    }) << ArchivedValue::fromString(QStringLiteral("inline"));
    QTest::newRow("NSMutableString with referenced text") << archiveOf([](KeyedArchiveWriter &w) {
        const Uid text = w.addString(QStringLiteral("by ref"));
        return w.addObject(w.addClass(QStringLiteral("NSMutableString")), {{QStringLiteral("NS.string"), text}});
    }) << ArchivedValue::fromString(QStringLiteral("by ref"));
    QTest::newRow("NSMutableData") << archiveOf([](KeyedArchiveWriter &w) {
        return w.addObject(w.addClass(QStringLiteral("NSMutableData")),
                           {{QStringLiteral("NS.data"), QByteArray("abc")}});
    }) << ArchivedValue::fromData("abc");
    QTest::newRow("NSMutableDictionary with a non-text key") << archiveOf([](KeyedArchiveWriter &w) {
        const Uid key = w.addInteger(7);
        const Uid value = w.addString(QStringLiteral("seven"));
        return w.addDictionary({{key, value}}, QStringLiteral("NSMutableDictionary"));
    }) << ArchivedValue::fromDictionary({{ArchivedValue::fromInteger(7), ArchivedValue::fromString("seven")}});
    QTest::newRow("NSDate with an integer time") << archiveOf([](KeyedArchiveWriter &w) {
        return w.addObject(w.addClass(QStringLiteral("NSDate")), {{QStringLiteral("NS.time"), qint64(1)}});
    }) << ArchivedValue::fromDate(utc(978307201000));
    QTest::newRow("NSDate before 2001") << archiveOf([](KeyedArchiveWriter &w) { return w.addDate(-86400.5); })
                                        << ArchivedValue::fromDate(utc(978220799500));
    QTest::newRow("NSURL percent-encoded, no base") << archiveOf([](KeyedArchiveWriter &w) {
        const Uid text = w.addString(QStringLiteral("file:///Volumes/My%20Disk/clip.mov"));
        return w.addObject(w.addClass(QStringLiteral("NSURL")),
                           {{QStringLiteral("NS.base"), Uid{0}}, {QStringLiteral("NS.relative"), text}});
    }) << ArchivedValue::fromUrl(QUrl::fromLocalFile(QStringLiteral("/Volumes/My Disk/clip.mov")));
    QTest::newRow("NSURL relative to a base") << archiveOf([](KeyedArchiveWriter &w) {
        const Uid cls = w.addClass(QStringLiteral("NSURL"));
        const Uid baseText = w.addString(QStringLiteral("file:///Volumes/Disk/Media/"));
        const Uid base = w.addObject(cls, {{QStringLiteral("NS.base"), Uid{0}},
                                           {QStringLiteral("NS.relative"), baseText}});
        const Uid relative = w.addString(QStringLiteral("Day%201/a.mov"));
        return w.addObject(cls, {{QStringLiteral("NS.base"), base}, {QStringLiteral("NS.relative"), relative}});
    }) << ArchivedValue::fromUrl(QUrl::fromLocalFile(QStringLiteral("/Volumes/Disk/Media/Day 1/a.mov")));
    QTest::newRow("other top key chosen by the caller is ignored") << [] {
        KeyedArchiveWriter w;
        w.setTop(QStringLiteral("other"), w.addString(QStringLiteral("no")));
        w.setTop(QStringLiteral("root"), w.addString(QStringLiteral("yes")));
        return w.toBytes();
    }() << ArchivedValue::fromString(QStringLiteral("yes"));
    QTest::newRow("a legitimate diamond (two paths to one object)") << archiveOf([](KeyedArchiveWriter &w) {
        const Uid shared = w.addArray({w.addString(QStringLiteral("s"))});
        return w.addArray({shared, shared});
    }) << ArchivedValue::fromArray({ArchivedValue::fromArray({ArchivedValue::fromString("s")}),
                                    ArchivedValue::fromArray({ArchivedValue::fromString("s")})});
}

void TestKeyedArchive::decodesValidArchives()
{
    QFETCH(QByteArray, archive);
    QFETCH(ArchivedValue, expected);
    const auto decoded = platform::decodeKeyedArchive(archive, foundationOptions());
    QVERIFY2(decoded.has_value(), decoded ? "" : qPrintable(platform::keyedArchiveErrorText(decoded.error())));
    QVERIFY(*decoded == expected);
}

void TestKeyedArchive::refusesTruncatedInput_data()
{
    QTest::addColumn<QByteArray>("archive");
    const QByteArray binary = KeyedArchiveWriter::archive(sampleTree());
    const QByteArray xml = KeyedArchiveWriter::archive(sampleTree(), KeyedArchiveWriter::Format::xml);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("magic only") << binary.left(8);
    QTest::newRow("binary without its trailer") << binary.left(binary.size() - 32);
    QTest::newRow("binary cut in half") << binary.left(binary.size() / 2);
    QTest::newRow("binary one byte short") << binary.left(binary.size() - 1);
    QTest::newRow("XML cut in half") << xml.left(xml.size() / 2);
    QTest::newRow("XML without its closing tags") << xml.left(xml.lastIndexOf("</dict>"));
    QTest::newRow("not a plist") << QByteArray("SQLite format 3\0garbage", 23);
}

void TestKeyedArchive::refusesTruncatedInput()
{
    QFETCH(QByteArray, archive);
    const auto decoded = platform::decodeKeyedArchive(archive, foundationOptions());
    QVERIFY(!decoded.has_value());
    QCOMPARE(decoded.error(), KeyedArchiveError::notPropertyList);
}

void TestKeyedArchive::refusesHostileArchives_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<QStringList>("allowed"); // empty: every Foundation class
    QTest::addColumn<KeyedArchiveError>("error");

    const QStringList all;
    auto withHeader = [](const QString &archiver, qint64 version) {
        KeyedArchiveWriter w;
        w.setArchiver(archiver);
        w.setVersion(version);
        w.setTop(QStringLiteral("root"), w.addString(QStringLiteral("x")));
        return w.toBytes();
    };
    QTest::newRow("other archiver") << withHeader(QStringLiteral("NSArchiver"), 100000) << all
                                    << KeyedArchiveError::notKeyedArchive;
    QTest::newRow("other version") << withHeader(QStringLiteral("NSKeyedArchiver"), 99999) << all
                                   << KeyedArchiveError::notKeyedArchive;
    QTest::newRow("no root key") << [] {
        KeyedArchiveWriter w;
        w.setTop(QStringLiteral("object"), w.addString(QStringLiteral("x")));
        return w.toBytes();
    }() << all << KeyedArchiveError::notKeyedArchive;
    QTest::newRow("plain plist, no archive") << KeyedArchiveWriter().toBytes().replace("$objects", "$objectz") << all
                                             << KeyedArchiveError::notKeyedArchive;
    QTest::newRow("root is nil") << archiveOf([](KeyedArchiveWriter &) { return Uid{0}; }) << all
                                 << KeyedArchiveError::nilRoot;
    QTest::newRow("root UID beyond $objects") << archiveOf([](KeyedArchiveWriter &) { return Uid{5}; }) << all
                                              << KeyedArchiveError::badReference;
    QTest::newRow("member UID beyond $objects") << archiveOf([](KeyedArchiveWriter &w) {
        return w.addArray({Uid{1000}});
    }) << all << KeyedArchiveError::badReference;
    QTest::newRow("member UID over 32 bits") << archiveOf([](KeyedArchiveWriter &w) {
        return w.addArray({Uid{(quint64(1) << 32) + 1}});
    }, KeyedArchiveWriter::Format::xml) << all << KeyedArchiveError::badReference;
    QTest::newRow("member that is no UID") << archiveOf([](KeyedArchiveWriter &w) {
        return w.addObject(w.addClass(QStringLiteral("NSArray")), {{QStringLiteral("NS.objects"), QString("x")}});
    }) << all << KeyedArchiveError::malformedObject;
    QTest::newRow("class UID beyond $objects") << archiveOf([](KeyedArchiveWriter &w) {
        return w.addObject(Uid{900}, {});
    }) << all << KeyedArchiveError::badReference;
    QTest::newRow("class UID pointing at a string") << archiveOf([](KeyedArchiveWriter &w) {
        return w.addObject(w.addString(QStringLiteral("NSArray")), {{QStringLiteral("NS.objects"), QList<Uid>{}}});
    }) << all << KeyedArchiveError::badReference;
    QTest::newRow("array containing itself") << archiveOf([](KeyedArchiveWriter &w) {
        const Uid self = w.reserve();
        w.setObject(self, w.addClass(QStringLiteral("NSArray")), {{QStringLiteral("NS.objects"), QList<Uid>{self}}});
        return self;
    }) << all << KeyedArchiveError::cycle;
    QTest::newRow("two dictionaries pointing at each other") << archiveOf([](KeyedArchiveWriter &w) {
        const Uid a = w.reserve();
        const Uid b = w.reserve();
        const Uid key = w.addString(QStringLiteral("k"));
        const Uid cls = w.addClass(QStringLiteral("NSDictionary"));
        w.setObject(a, cls, {{QStringLiteral("NS.keys"), QList<Uid>{key}}, {QStringLiteral("NS.objects"), QList<Uid>{b}}});
        w.setObject(b, cls, {{QStringLiteral("NS.keys"), QList<Uid>{key}}, {QStringLiteral("NS.objects"), QList<Uid>{a}}});
        return a;
    }) << all << KeyedArchiveError::cycle;
    QTest::newRow("URL whose base is itself") << archiveOf([](KeyedArchiveWriter &w) {
        const Uid self = w.reserve();
        const Uid text = w.addString(QStringLiteral("a"));
        w.setObject(self, w.addClass(QStringLiteral("NSURL")),
                    {{QStringLiteral("NS.base"), self}, {QStringLiteral("NS.relative"), text}});
        return self;
    }) << all << KeyedArchiveError::cycle;
    QTest::newRow("nesting 40 deep") << archiveOf([](KeyedArchiveWriter &w) {
        Uid inner = w.addString(QStringLiteral("leaf"));
        for (int i = 0; i < 40; ++i)
            inner = w.addArray({inner});
        return inner;
    }) << all << KeyedArchiveError::tooDeep;
    QTest::newRow("fan-out doubling 25 times") << archiveOf([](KeyedArchiveWriter &w) {
        Uid inner = w.addString(QStringLiteral("leaf"));
        for (int i = 0; i < 25; ++i)
            inner = w.addArray({inner, inner});
        return inner;
    }) << all << KeyedArchiveError::tooManySteps;
    QTest::newRow("unknown class") << archiveOf([](KeyedArchiveWriter &w) {
        return w.addObject(w.addClass(QStringLiteral("FFAnchoredClip")), {});
    }) << all << KeyedArchiveError::disallowedClass;
    QTest::newRow("unknown class claiming NSDictionary ancestry") << archiveOf([](KeyedArchiveWriter &w) {
        const QStringList chain{"EvilDictionary", "NSDictionary", "NSObject"};
        return w.addObject(w.addClass(QStringLiteral("EvilDictionary"), chain),
                           {{QStringLiteral("NS.keys"), QList<Uid>{}}, {QStringLiteral("NS.objects"), QList<Uid>{}}});
    }) << all << KeyedArchiveError::disallowedClass;
    QTest::newRow("allowed by the caller but not understood") << archiveOf([](KeyedArchiveWriter &w) {
        return w.addObject(w.addClass(QStringLiteral("NSSet")), {{QStringLiteral("NS.objects"), QList<Uid>{}}});
    }) << QStringList{"NSSet"} << KeyedArchiveError::disallowedClass;
    QTest::newRow("unknown class deep inside a dictionary") << KeyedArchiveWriter::archive(sampleTree()).replace(
        "NSUUID", "NSUUIX") << all << KeyedArchiveError::disallowedClass;
    QTest::newRow("bare string when NSString is not allowed")
        << KeyedArchiveWriter::archive(ArchivedValue::fromString("x")) << QStringList{"NSArray"}
        << KeyedArchiveError::disallowedClass;
    QTest::newRow("NSMutableArray when only NSArray is allowed") << archiveOf([](KeyedArchiveWriter &w) {
        return w.addArray({}, QStringLiteral("NSMutableArray"));
    }) << QStringList{"NSArray"} << KeyedArchiveError::disallowedClass;
    QTest::newRow("dictionary with unequal key and value lists") << archiveOf([](KeyedArchiveWriter &w) {
        const Uid key = w.addString(QStringLiteral("k"));
        return w.addObject(w.addClass(QStringLiteral("NSDictionary")),
                           {{QStringLiteral("NS.keys"), QList<Uid>{key, key}},
                            {QStringLiteral("NS.objects"), QList<Uid>{key}}});
    }) << all << KeyedArchiveError::malformedObject;
    QTest::newRow("dictionary without NS.keys") << archiveOf([](KeyedArchiveWriter &w) {
        return w.addObject(w.addClass(QStringLiteral("NSDictionary")), {{QStringLiteral("NS.objects"), QList<Uid>{}}});
    }) << all << KeyedArchiveError::malformedObject;
    QTest::newRow("nil inside an array") << archiveOf([](KeyedArchiveWriter &w) { return w.addArray({Uid{0}}); })
                                         << all << KeyedArchiveError::malformedObject;
    QTest::newRow("UUID of 15 bytes") << archiveOf([](KeyedArchiveWriter &w) {
        return w.addObject(w.addClass(QStringLiteral("NSUUID")),
                           {{QStringLiteral("NS.uuidbytes"), QByteArray(15, 'u')}});
    }) << all << KeyedArchiveError::malformedObject;
    QTest::newRow("date with a text time") << archiveOf([](KeyedArchiveWriter &w) {
        return w.addObject(w.addClass(QStringLiteral("NSDate")), {{QStringLiteral("NS.time"), QString("now")}});
    }) << all << KeyedArchiveError::malformedObject;
    QTest::newRow("date far beyond any calendar") << archiveOf([](KeyedArchiveWriter &w) {
        return w.addDate(1e300);
    }) << all << KeyedArchiveError::malformedObject;
    QTest::newRow("NS.string of the wrong type") << archiveOf([](KeyedArchiveWriter &w) {
        return w.addObject(w.addClass(QStringLiteral("NSMutableString")), {{QStringLiteral("NS.string"), qint64(3)}});
    }) << all << KeyedArchiveError::malformedObject;
    QTest::newRow("object dictionary without $class") << archiveOf([](KeyedArchiveWriter &w) {
        return w.addRawDictionary({{QStringLiteral("NS.objects"), QList<Uid>{}}});
    }) << all << KeyedArchiveError::malformedObject;
}

void TestKeyedArchive::refusesHostileArchives()
{
    QFETCH(QByteArray, archive);
    QFETCH(QStringList, allowed);
    QFETCH(KeyedArchiveError, error);
    platform::KeyedArchiveOptions options = foundationOptions();
    if (!allowed.isEmpty())
        options.allowedClasses = QSet<QString>(allowed.cbegin(), allowed.cend());
    const auto decoded = platform::decodeKeyedArchive(archive, options);
    QVERIFY(!decoded.has_value());
    QCOMPARE(platform::keyedArchiveErrorText(decoded.error()), platform::keyedArchiveErrorText(error));
}

void TestKeyedArchive::sharedObjectsDecodeOnce()
{
    // 200 references to one dictionary of 200 entries: legitimate sharing far
    // below the step cap decodes, and a cap below its expanded size refuses it.
    const QByteArray archive = archiveOf([](KeyedArchiveWriter &w) {
        QList<std::pair<Uid, Uid>> entries;
        for (int i = 0; i < 200; ++i)
            entries.append({w.addString(QString::number(i)), w.addInteger(i)});
        const Uid shared = w.addDictionary(entries);
        return w.addArray(QList<Uid>(200, shared));
    });
    auto options = foundationOptions();
    const auto decoded = platform::decodeKeyedArchive(archive, options);
    QVERIFY(decoded.has_value());
    QCOMPARE(decoded->arrayElements().size(), 200);
    QCOMPARE(decoded->arrayElements().last().value(QStringLiteral("199"))->toInteger(), qint64(199));

    options.maxSteps = 10'000;
    const auto capped = platform::decodeKeyedArchive(archive, options);
    QVERIFY(!capped.has_value());
    QCOMPARE(capped.error(), KeyedArchiveError::tooManySteps);

    options = foundationOptions();
    options.maxBytes = archive.size() - 1;
    const auto tooLarge = platform::decodeKeyedArchive(archive, options);
    QVERIFY(!tooLarge.has_value());
    QCOMPARE(tooLarge.error(), KeyedArchiveError::tooLarge);
}

QTEST_GUILESS_MAIN(TestKeyedArchive)
#include "tst_keyedarchive.moc"
