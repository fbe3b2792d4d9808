#include "platform/PropertyList.h"
#include "support/SettingsPlistWriter.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <plist/plist.h>

using namespace rc;
using namespace rc::platform;
using rc::test::PlistFormat;

namespace {

void appendBigEndian(QByteArray &bytes, quint64 value, int width)
{
    for (int i = width - 1; i >= 0; --i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
}

// A binary list written object by object, so that tests can give it shapes
// that no writer makes: shared references, cycles, absurd counts.
QByteArray binaryList(const QList<QByteArray> &objects, quint64 top = 0, int refSize = 4)
{
    QByteArray bytes("bplist00");
    QList<quint64> offsets;
    for (const QByteArray &object : objects) {
        offsets.append(quint64(bytes.size()));
        bytes.append(object);
    }
    const quint64 table = quint64(bytes.size());
    for (const quint64 offset : offsets)
        appendBigEndian(bytes, offset, 4);
    bytes.append(QByteArray(6, '\0'));
    bytes.append(char(4));       // offset size
    bytes.append(char(refSize)); // reference size
    appendBigEndian(bytes, quint64(objects.size()), 8);
    appendBigEndian(bytes, top, 8);
    appendBigEndian(bytes, table, 8);
    return bytes;
}

QByteArray arrayObject(const QList<quint64> &refs, int refSize = 4)
{
    QByteArray object;
    if (refs.size() < 15) {
        object.append(char(0xA0 | refs.size()));
    } else {
        object.append(char(0xAF));
        object.append(char(0x12)); // a 4-byte integer count follows
        appendBigEndian(object, quint64(refs.size()), 4);
    }
    for (const quint64 ref : refs)
        appendBigEndian(object, ref, refSize);
    return object;
}

QByteArray nestedXml(int depth)
{
    QByteArray xml("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">");
    for (int i = 0; i < depth; ++i)
        xml.append("<array>");
    xml.append("<string>x</string>");
    for (int i = 0; i < depth; ++i)
        xml.append("</array>");
    xml.append("</plist>");
    return xml;
}

QByteArray nestedBinary(int depth)
{
    QList<QByteArray> objects;
    for (int i = 0; i < depth; ++i)
        objects.append(arrayObject({quint64(i + 1)}));
    objects.append(QByteArray("\x51x", 2)); // the one-character string "x"
    return binaryList(objects);
}

QVariantMap sampleTree()
{
    QVariantMap inner;
    inner.insert(QStringLiteral("flag"), true);
    inner.insert(QStringLiteral("ratio"), 0.25);
    return {
        {QStringLiteral("name"), QStringLiteral("Café Ω")},
        {QStringLiteral("blob"), QByteArray("\x00\x01\xFF" "book", 7)},
        {QStringLiteral("count"), qint64(1) << 40},
        {QStringLiteral("when"), QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58), Qt::UTC)},
        {QStringLiteral("list"), QVariantList{QStringLiteral("a"), qint64(7), inner}},
        {QStringLiteral("empty"), QVariantMap{}},
    };
}

} // namespace

class TestPropertyList : public QObject
{
    Q_OBJECT

private slots:
    void readsEveryTypeInBothFormats_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("xml") << int(PlistFormat::xml);
        QTest::newRow("binary") << int(PlistFormat::binary);
    }
    void readsEveryTypeInBothFormats()
    {
        QFETCH(int, format);
        const QVariantMap expected = sampleTree();
        const auto parsed = parsePropertyList(rc::test::propertyListBytes(expected, PlistFormat(format)));
        QVERIFY(parsed.has_value());
        QCOMPARE(parsed->typeId(), QMetaType::QVariantMap);
        const QVariantMap map = parsed->toMap();
        QCOMPARE(map.keys(), expected.keys());
        // Exact types: a caller that wants data must not be handed a string.
        QCOMPARE(map.value("name").typeId(), QMetaType::QString);
        QCOMPARE(map.value("name").toString(), QStringLiteral("Café Ω"));
        QCOMPARE(map.value("blob").typeId(), QMetaType::QByteArray);
        QCOMPARE(map.value("blob").toByteArray(), expected.value("blob").toByteArray());
        QCOMPARE(map.value("count").typeId(), QMetaType::LongLong);
        QCOMPARE(map.value("count").toLongLong(), qint64(1) << 40);
        QCOMPARE(map.value("when").toDateTime(), expected.value("when").toDateTime());
        QCOMPARE(map.value("when").toDateTime().timeSpec(), Qt::UTC);
        const QVariantList list = map.value("list").toList();
        QCOMPARE(list.size(), 3);
        QCOMPARE(list.at(2).toMap().value("flag").typeId(), QMetaType::Bool);
        QCOMPARE(list.at(2).toMap().value("ratio").toDouble(), 0.25);
        QCOMPARE(map.value("empty").typeId(), QMetaType::QVariantMap);
    }

    void keepsUidsAndNegativeIntegers()
    {
        plist_t root = plist_new_array();
        plist_array_append_item(root, plist_new_uid(42));
        plist_array_append_item(root, plist_new_uint(uint64_t(-5LL)));
        char *bin = nullptr;
        uint32_t length = 0;
        plist_to_bin(root, &bin, &length);
        plist_free(root);
        const QByteArray bytes(bin, qsizetype(length));
        std::free(bin);

        auto tree = parsePropertyListTree(bytes);
        QVERIFY(tree.has_value());
        QVERIFY(bool(*tree));
        const QVariantList list = propertyListValue(tree->get()).toList();
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(0).value<PlistUid>(), PlistUid{42});
        QCOMPARE(list.at(1).toLongLong(), -5);
    }

    void readsFilesWithinTheCap()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("a.plist");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray bytes = rc::test::propertyListBytes(sampleTree());
        file.write(bytes);
        file.close();

        QVERIFY(readPropertyListFile(path).has_value());
        QCOMPARE(readPropertyListFile(path, bytes.size() - 1).error(), PropertyListError::tooLarge);
        QCOMPARE(readPropertyListFile(dir.filePath("missing.plist")).error(), PropertyListError::unreadable);
        QCOMPARE(parsePropertyList(bytes, bytes.size() - 1).error(), PropertyListError::tooLarge);
    }

    void nestingIsCapped_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("xml at the cap") << nestedXml(kMaxPropertyListDepth) << true;
        QTest::newRow("xml one past the cap") << nestedXml(kMaxPropertyListDepth + 1) << false;
        // Deep enough to overflow libplist's recursion if it got there.
        QTest::newRow("xml 200000 deep") << nestedXml(200000) << false;
        QTest::newRow("binary at the cap") << nestedBinary(kMaxPropertyListDepth) << true;
        QTest::newRow("binary one past the cap") << nestedBinary(kMaxPropertyListDepth + 1) << false;
        QTest::newRow("binary 200000 deep") << nestedBinary(200000) << false;
    }
    void nestingIsCapped()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, accepted);
        const auto parsed = parsePropertyList(bytes);
        QCOMPARE(parsed.has_value(), accepted);
        if (!accepted)
            QCOMPARE(parsed.error(), PropertyListError::tooDeep);
    }

    void hostileBinaryShapesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("error");
        // Forty levels of two references to the next level: 2^40 nodes once
        // copied out, from a file of a few hundred bytes.
        QList<QByteArray> laughs;
        for (int i = 0; i < 40; ++i)
            laughs.append(arrayObject({quint64(i + 1), quint64(i + 1)}));
        laughs.append(QByteArray("\x08", 1)); // false
        QTest::newRow("shared references expand beyond the cap") << binaryList(laughs) << int(PropertyListError::tooLarge);
        QTest::newRow("array holding itself") << binaryList({arrayObject({0})}) << int(PropertyListError::malformed);
        QTest::newRow("two arrays holding each other")
            << binaryList({arrayObject({1}), arrayObject({0})}) << int(PropertyListError::malformed);
        QTest::newRow("reference out of range") << binaryList({arrayObject({7})}) << int(PropertyListError::malformed);
        QTest::newRow("top object out of range") << binaryList({QByteArray("\x08", 1)}, 3) << int(PropertyListError::malformed);
        QByteArray huge("\xAF\x13", 2); // an 8-byte count follows
        appendBigEndian(huge, 0x7FFFFFFFFFFFFFFFull, 8);
        QTest::newRow("count beyond the file") << binaryList({huge}) << int(PropertyListError::malformed);
        QByteArray badSizes = binaryList({QByteArray("\x08", 1)});
        badSizes[badSizes.size() - 26] = char(0); // offset size 0
        QTest::newRow("offset size 0") << badSizes << int(PropertyListError::malformed);
        QByteArray table = binaryList({QByteArray("\x08", 1)});
        table[table.size() - 1] = char(0x7F); // offset table past the end
        QTest::newRow("offset table past the end") << table << int(PropertyListError::malformed);
        // libplist 2.2 aborts when it hands out a UTF-16 key holding U+0000.
        QTest::newRow("UTF-16 key holding U+0000")
            << binaryList({QByteArray("\xD1\x01\x02", 3), QByteArray("\x62\x00\x00\x00\x62", 5),
                           QByteArray("\x51x", 2)},
                          0, 1)
            << int(PropertyListError::malformed);
        QTest::newRow("header only") << QByteArray("bplist00") << int(PropertyListError::malformed);
        QTest::newRow("empty") << QByteArray() << int(PropertyListError::malformed);
        QTest::newRow("not a property list") << QByteArray("hello, world") << int(PropertyListError::malformed);
    }
    void hostileBinaryShapesAreRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, error);
        const auto parsed = parsePropertyList(bytes);
        QVERIFY(!parsed.has_value());
        QCOMPARE(int(parsed.error()), error);
    }

    void sharedReferencesWithinTheCapAreRead()
    {
        // A diamond: both elements of the top array are the same string.
        const auto parsed = parsePropertyList(binaryList({arrayObject({1, 1}), QByteArray("\x52hi", 3)}));
        QVERIFY(parsed.has_value());
        QCOMPARE(parsed->toList(), (QVariantList{QStringLiteral("hi"), QStringLiteral("hi")}));
    }

    // Nothing here may crash or read out of bounds (run under ASan); each
    // result is either a value or an error.
    void truncatedAndFlippedInputNeverCrashes_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("xml") << int(PlistFormat::xml);
        QTest::newRow("binary") << int(PlistFormat::binary);
    }
    void truncatedAndFlippedInputNeverCrashes()
    {
        QFETCH(int, format);
        const QByteArray valid = rc::test::propertyListBytes(sampleTree(), PlistFormat(format));
        QVERIFY(parsePropertyList(valid).has_value());
        int refused = 0;
        for (qsizetype n = 0; n < valid.size(); ++n)
            refused += parsePropertyList(valid.left(n)).has_value() ? 0 : 1;
        QVERIFY(refused > valid.size() / 2);
        QRandomGenerator random(20240229);
        for (int round = 0; round < 3000; ++round) {
            QByteArray bytes = valid;
            for (int flips = 1 + int(random.bounded(4)); flips > 0; --flips)
                bytes[qsizetype(random.bounded(quint32(bytes.size())))] = char(random.bounded(256));
            (void)parsePropertyList(bytes);
        }
    }
};

QTEST_GUILESS_MAIN(TestPropertyList)
#include "tst_propertylist.moc"
