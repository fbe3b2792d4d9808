// A record described once (json::members, json::tagged) against the rules it
// states: the tree form reads and writes by them, the stream form gives the
// tree form's bytes and the tree form's outcome for every text, and the first
// failure in the order the members are listed is the one reported.

#include "core/JsonMembers.h"
#include "core/JsonTagged.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace rc;
using namespace rc::json;

namespace {

// One member of each rule. Listed in an order that is not the key order, so
// a reader that went by key order would name another member first.
struct Sample {
    qint64 version = 9;
    QUuid id;
    QString path; // a file URL in the file
    qint64 count = 0;
    std::optional<QString> note;
    QString label;
    bool shown = true;
    QList<qint64> entries;
    QSet<QString> tags;

    QJsonValue toJson() const;
    static Decoded<Sample> fromJson(const QJsonValue &value, const QString &path);
    void writeJson(StreamWriter &out) const;
    static bool readJson(PullReader &in, Sample &out);
};

struct RefuseBelowTwo {
    std::optional<QString> operator()(qint64 version) const
    {
        return version < 2 ? std::optional<QString>(QStringLiteral("too old")) : std::nullopt;
    }
};

constexpr auto kSample = members<Sample>(
    withDefault("version", &Sample::version, 1).refusing(RefuseBelowTwo{}),
    required("id", &Sample::id),
    required("path", &Sample::path, asFileURL),
    withDefault("count", &Sample::count, 7),
    optional("note", &Sample::note),
    withDefaultFrom("label", &Sample::label, [](const Sample &s) { return QStringLiteral("n=%1").arg(s.count); }),
    writtenOnly("shown", &Sample::shown),
    required("entries", &Sample::entries).entryByEntry(),
    withDefault("tags", &Sample::tags));

QJsonValue Sample::toJson() const
{
    return json::toJson<kSample>(*this);
}
Decoded<Sample> Sample::fromJson(const QJsonValue &value, const QString &path)
{
    return json::fromJson<kSample>(value, path);
}
void Sample::writeJson(StreamWriter &out) const
{
    json::writeJson<kSample>(out, *this);
}
bool Sample::readJson(PullReader &in, Sample &out)
{
    return json::readJson<kSample>(in, out);
}

// A record that is one of two cases under "kind", or neither.
class Shape
{
public:
    Shape() = default;
    static Shape circle(double radius) { return Shape(radius, {}); }
    static Shape label(const QString &path) { return Shape({}, path); }
    const double *radius() const { return m_radius ? &*m_radius : nullptr; }
    const QString *labelPath() const { return m_path ? &*m_path : nullptr; }

    QJsonValue toJson() const;
    static Decoded<Shape> fromJson(const QJsonValue &value, const QString &path);
    void writeJson(StreamWriter &out) const;
    static bool readJson(PullReader &in, Shape &out);

private:
    Shape(std::optional<double> radius, std::optional<QString> path) : m_radius(radius), m_path(std::move(path)) {}
    std::optional<double> m_radius;
    std::optional<QString> m_path;
};

// The payload key sorts after the tag key in one case ("radius") and before
// it in the other ("at").
constexpr auto kShape = tagged<Shape>("kind", "none", variant("circle", "radius", &Shape::radius, &Shape::circle),
                                      variant("label", "at", &Shape::labelPath, &Shape::label, asFileURL));

QJsonValue Shape::toJson() const
{
    return json::toJson<kShape>(*this);
}
Decoded<Shape> Shape::fromJson(const QJsonValue &value, const QString &path)
{
    return json::fromJson<kShape>(value, path);
}
void Shape::writeJson(StreamWriter &out) const
{
    json::writeJson<kShape>(out, *this);
}
bool Shape::readJson(PullReader &in, Shape &out)
{
    return json::readJson<kShape>(in, out);
}

// A member the record's other members give: left out where it is what they
// give.
struct Named {
    QString path;
    QString name;

    QJsonValue toJson() const;
    static Decoded<Named> fromJson(const QJsonValue &value, const QString &path);
    void writeJson(StreamWriter &out) const;
    static bool readJson(PullReader &in, Named &out);
};

QString lastPartOf(const Named &n)
{
    return n.path.section(u'/', -1);
}

constexpr auto kNamed = members<Named>(required("path", &Named::path), derivable("name", &Named::name, lastPartOf));

QJsonValue Named::toJson() const
{
    return json::toJson<kNamed>(*this);
}
Decoded<Named> Named::fromJson(const QJsonValue &value, const QString &path)
{
    return json::fromJson<kNamed>(value, path);
}
void Named::writeJson(StreamWriter &out) const
{
    json::writeJson<kNamed>(out, *this);
}
bool Named::readJson(PullReader &in, Named &out)
{
    return json::readJson<kNamed>(in, out);
}

template<typename T>
QString outcome(const Decoded<T> &decoded)
{
    if (!decoded)
        return QStringLiteral("error: ") + decoded.error().toString();
    auto bytes = sharedJSONEncoder().encode(*decoded);
    return bytes ? QString::fromUtf8(*bytes) : QStringLiteral("<unwritable>");
}

QByteArray text(const char *quoted)
{
    return QByteArray(quoted).replace('\'', '"');
}

const char *kValid = "{'version':3,'id':'A0B1C2D3-0000-4000-8000-00000000000A','path':'file:///V/a%20b','count':2,"
                     "'note':'n','label':'L','shown':false,'entries':[1,2],'tags':['t']}";

} // namespace

class TestJsonMembers : public QObject
{
    Q_OBJECT

private slots:
    void writesKeysInOrderAlikeBothWays()
    {
        Sample full;
        full.id = QUuid::fromString(QStringLiteral("A0B1C2D3-0000-4000-8000-00000000000A"));
        full.path = QStringLiteral("/V/a b");
        full.note = QStringLiteral("n");
        full.entries = {1, 2};
        full.tags = {QStringLiteral("t")};
        const QByteArray expected =
            text("{'count':0,'entries':[1,2],'id':'A0B1C2D3-0000-4000-8000-00000000000A','label':'','note':'n',"
                 "'path':'file:///V/a%20b','shown':true,'tags':['t'],'version':9}");
        QCOMPARE(*sharedJSONEncoder().encode(full), expected);
        QCOMPARE(*encodeStreamed(full), expected);

        Sample bare = full;
        bare.note.reset();
        const QByteArray withoutNote = *sharedJSONEncoder().encode(bare);
        QVERIFY(!withoutNote.contains("note"));
        QCOMPARE(*encodeStreamed(bare), withoutNote);
    }

    void readsByTheRules_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");
        const QString valid = QString::fromLatin1(
            text("{'count':2,'entries':[1,2],'id':'A0B1C2D3-0000-4000-8000-00000000000A','label':'L','note':'n',"
                 "'path':'file:///V/a%20b','shown':true,'tags':['t'],'version':3}"));
        // kValid with members set (a value's text) or removed (nullptr).
        const auto with = [](std::initializer_list<std::pair<const char *, const char *>> changes) {
            QJsonObject object = QJsonDocument::fromJson(text(kValid)).object();
            for (const auto &[key, value] : changes) {
                if (value)
                    object.insert(QLatin1StringView(key), QJsonDocument::fromJson("[" + text(value) + "]").array()[0]);
                else
                    object.remove(QLatin1StringView(key));
            }
            return QJsonDocument(object).toJson(QJsonDocument::Compact);
        };
        const auto validWith = [&](const char *from, const char *to) {
            return QString(valid).replace(QString::fromLatin1(text(from)), QString::fromLatin1(text(to)));
        };
        QTest::newRow("valid; the written-only member is not read") << with({}) << valid;
        QTest::newRow("required missing") << with({{"id", nullptr}}) << "error: missing key at rec.id";
        QTest::newRow("required null") << with({{"id", "null"}}) << "error: missing key at rec.id";
        QTest::newRow("required mistyped") << with({{"id", "1"}})
                                           << "error: type mismatch at rec.id: expected UUID string";
        QTest::newRow("coded member not in its form")
            << with({{"path", "'/V/a'"}}) << "error: corrupted value at rec.path: not a file URL";
        QTest::newRow("default when missing") << with({{"count", nullptr}}) << validWith("'count':2", "'count':7");
        QTest::newRow("default when null") << with({{"count", "null"}}) << validWith("'count':2", "'count':7");
        QTest::newRow("default member mistyped")
            << with({{"count", "'2'"}}) << "error: type mismatch at rec.count: expected integer";
        QTest::newRow("optional missing") << with({{"note", nullptr}}) << validWith("'note':'n',", "");
        QTest::newRow("optional null") << with({{"note", "null"}}) << validWith("'note':'n',", "");
        QTest::newRow("optional mistyped")
            << with({{"note", "[]"}}) << "error: type mismatch at rec.note: expected string";
        QTest::newRow("computed default") << with({{"label", nullptr}}) << validWith("'label':'L'", "'label':'n=2'");
        QTest::newRow("computed default sees the stated default")
            << with({{"label", "null"}, {"count", nullptr}})
            << validWith("'count':2", "'count':7").replace("\"label\":\"L\"", "\"label\":\"n=7\"");
        QTest::newRow("written-only member of any type") << with({{"shown", "{}"}}) << valid;
        QTest::newRow("refused version") << with({{"version", "1"}})
                                         << "error: corrupted value at rec.version: too old";
        QTest::newRow("missing version takes its default, then the check")
            << with({{"version", nullptr}}) << "error: corrupted value at rec.version: too old";
        QTest::newRow("set given twice counts once") << with({{"tags", "['t','t']"}}) << valid;
        QTest::newRow("an entry that fails fails a plain read")
            << with({{"entries", "[1,'x']"}}) << "error: type mismatch at rec.entries[1]: expected integer";
        QTest::newRow("not an object") << QByteArray("[1]") << "error: type mismatch at rec: expected object";
        // "count" sorts before "id", but "id" is listed first.
        QTest::newRow("first failure in the listed order")
            << with({{"id", nullptr}, {"count", "'x'"}}) << "error: missing key at rec.id";
        QTest::newRow("unknown members ignored") << with({{"zzz", "{'a':[1]}"}}) << valid;
    }

    void readsByTheRules()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        const auto tree = sharedJSONDecoder().parse(json);
        QVERIFY(tree);
        QCOMPARE(outcome(Sample::fromJson(*tree, QStringLiteral("rec"))), expected);
        // The stream read comes to the tree's outcome, and reads the texts
        // that decode without falling back to the tree.
        QCOMPARE(outcome(decodeStreamed<Sample>(json)), outcome(sharedJSONDecoder().decode<Sample>(json)));
        PullReader in(json);
        Sample alone;
        QCOMPARE(Sample::readJson(in, alone) && in.atEnd(), !expected.startsWith(QLatin1String("error")));
    }

    // Written alike both ways: left out only where it is what the record
    // gives; read alike both ways: missing or null, it is that.
    void aDerivableMemberIsLeftOutOnlyWhereItIsDerived_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("what the path gives") << "b.mov" << text("{'path':'/a/b.mov'}");
        QTest::newRow("another text") << "B.mov" << text("{'name':'B.mov','path':'/a/b.mov'}");
        QTest::newRow("a text that begins with it") << "b.mov2" << text("{'name':'b.mov2','path':'/a/b.mov'}");
        QTest::newRow("empty") << "" << text("{'name':'','path':'/a/b.mov'}");
    }
    void aDerivableMemberIsLeftOutOnlyWhereItIsDerived()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, written);
        const Named record{QStringLiteral("/a/b.mov"), name};
        QCOMPARE(*sharedJSONEncoder().encode(record), written);
        QCOMPARE(*encodeStreamed(record), written);
        const auto tree = sharedJSONDecoder().decode<Named>(written);
        const auto stream = decodeStreamed<Named>(written);
        QVERIFY(tree && stream);
        QCOMPARE(tree->name, name);
        QCOMPARE(stream->name, name);
        const QByteArray nulled = text("{'name':null,'path':'/a/b.mov'}");
        QCOMPARE(decodeStreamed<Named>(nulled)->name, QStringLiteral("b.mov"));
        QCOMPARE(sharedJSONDecoder().decode<Named>(nulled)->name, QStringLiteral("b.mov"));
    }

    void keyGivenTwiceCountsWithItsLastValue_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("decodes");
        const QByteArray valid = QJsonDocument::fromJson(text(kValid)).toJson(QJsonDocument::Compact);
        QByteArray laterNull = valid;
        laterNull.insert(laterNull.size() - 1, ",\"id\":null");
        QByteArray earlierNull = valid;
        earlierNull.insert(1, "\"id\":null,");
        QByteArray laterBadCount = valid;
        laterBadCount.insert(laterBadCount.size() - 1, ",\"count\":\"x\"");
        QTest::newRow("required, then null") << laterNull << false;
        QTest::newRow("null, then required") << earlierNull << true;
        QTest::newRow("default member, then mistyped") << laterBadCount << false;
    }

    void keyGivenTwiceCountsWithItsLastValue()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, decodes);
        const auto tree = sharedJSONDecoder().decode<Sample>(json);
        QCOMPARE(bool(tree), decodes);
        QCOMPARE(outcome(decodeStreamed<Sample>(json)), outcome(tree));
    }

    void entriesFailAloneWhenReadEntryByEntry()
    {
        const QJsonValue value =
            QJsonDocument::fromJson(text(kValid).replace(text("'entries':[1,2]"), text("'entries':[1,'x',3,null]")))
                .object();
        QList<DecodeError> skipped{missingKey(QStringLiteral("earlier"))};
        const auto sample = fromJsonEachEntry<kSample>(value, QStringLiteral("rec"), &skipped);
        QVERIFY(sample);
        QCOMPARE(sample->entries, (QList<qint64>{1, 3}));
        QCOMPARE(skipped.size(), 3);
        QCOMPARE(skipped[1].path, QStringLiteral("rec.entries[1]"));
        QCOMPARE(skipped[2].path, QStringLiteral("rec.entries[3]"));

        // The list's own shape still fails the record, and then no entry is
        // listed; nor when a member read after the list fails.
        for (const char *broken : {"'entries':{}", "'entries':[1,'x'],'tags':5"}) {
            QByteArray json = text(kValid);
            json.replace(text("'entries':[1,2]"), text(broken));
            json.replace(text(",'tags':['t']"), "");
            QList<DecodeError> none;
            QVERIFY2(!fromJsonEachEntry<kSample>(QJsonDocument::fromJson(json).object(), QString(), &none), json);
            QVERIFY(none.isEmpty());
        }
    }

    void taggedCases_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");
        QTest::newRow("circle") << text("{'kind':'circle','radius':2}") << "{\"kind\":\"circle\",\"radius\":2}";
        QTest::newRow("payload before the tag")
            << text("{'at':'file:///a','kind':'label'}") << "{\"at\":\"file:///a\",\"kind\":\"label\"}";
        QTest::newRow("the other tag") << text("{'kind':'none','radius':'x'}") << "{\"kind\":\"none\"}";
        QTest::newRow("unknown tag reads as the other")
            << text("{'kind':'Circle','radius':2}") << "{\"kind\":\"none\"}";
        QTest::newRow("another case's payload is not looked at")
            << text("{'kind':'circle','radius':1,'at':5}") << "{\"kind\":\"circle\",\"radius\":1}";
        QTest::newRow("payload missing") << text("{'kind':'label'}") << "error: missing key at s.at";
        QTest::newRow("payload mistyped")
            << text("{'kind':'circle','radius':'1'}") << "error: type mismatch at s.radius: expected number";
        QTest::newRow("tag missing") << text("{'radius':1}") << "error: missing key at s.kind";
        QTest::newRow("tag mistyped") << text("{'kind':1}") << "error: type mismatch at s.kind: expected string";
    }

    void taggedCases()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        const auto tree = Shape::fromJson(*sharedJSONDecoder().parse(json), QStringLiteral("s"));
        QCOMPARE(outcome(tree), expected);
        const auto streamed = decodeStreamed<Shape>(json);
        QCOMPARE(bool(streamed), bool(tree));
        if (tree)
            QCOMPARE(*encodeStreamed(*streamed), *sharedJSONEncoder().encode(*tree));
    }
};

QTEST_GUILESS_MAIN(TestJsonMembers)
#include "tst_jsonmembers.moc"
