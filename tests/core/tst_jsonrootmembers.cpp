#include "core/JsonRootMembers.h"

#include <QtTest>

using namespace rc::json;

class TestJsonRootMembers : public QObject
{
    Q_OBJECT

private slots:
    // The members found, the same however the text arrives.
    void members_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("members");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("broken");

        QTest::newRow("empty root") << QByteArray(" {\n} ") << QStringList() << true << false;
        QTest::newRow("two members, spaced")
            << QByteArray("{ \"a\" : 1 ,\"b\":[{\"c\":[]}]\n}") << QStringList{"\"a\" : 1 ", "\"b\":[{\"c\":[]}]\n"}
            << true << false;
        QTest::newRow("framing inside strings")
            << QByteArray("{\"a,}\":\"x},]{[\",\"b\":\"\\\"},\",\"c\\\\\":\"\\\\\"}")
            << QStringList{"\"a,}\":\"x},]{[\"", "\"b\":\"\\\"},\"", "\"c\\\\\":\"\\\\\""} << true << false;
        QTest::newRow("text not yet closed") << QByteArray("{\"a\":1,\"b\":{\"c\"") << QStringList{"\"a\":1"} << false
                                             << false;
        QTest::newRow("a trailing comma leaves an empty member")
            << QByteArray("{\"a\":1,}") << QStringList{"\"a\":1", ""} << true << false;
        QTest::newRow("not an object") << QByteArray("[1]") << QStringList() << false << true;
        QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbf{}") << QStringList() << false << true;
        QTest::newRow("stray bracket") << QByteArray("{\"a\":1]") << QStringList() << false << true;
        QTest::newRow("text after the root") << QByteArray("{\"a\":1} x") << QStringList{"\"a\":1"} << false << true;
    }
    void members()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, members);
        QFETCH(bool, closed);
        QFETCH(bool, broken);
        for (qsizetype piece : {qsizetype(1), qsizetype(2), qsizetype(5), text.size()}) {
            RootMemberSplitter splitter;
            QList<RootMemberSplitter::Member> found;
            for (qsizetype size = std::min(piece, text.size());; size = std::min(size + piece, text.size())) {
                splitter.scan(text.constData(), size, found);
                if (size == text.size())
                    break;
            }
            QStringList texts;
            for (const auto &member : found)
                texts << QString::fromUtf8(text.mid(member.begin, member.end - member.begin));
            QCOMPARE(texts, members);
            QCOMPARE(splitter.closed(), closed);
            QCOMPARE(splitter.broken(), broken);
        }
    }

    // The caller drops what it has handed out; the open member's start stays.
    void rebaseKeepsTheOpenMember()
    {
        const QByteArray text = "{\"a\":1,\"b\":\"x\\\"y\"}";
        RootMemberSplitter splitter;
        QList<RootMemberSplitter::Member> found;
        splitter.scan(text.constData(), 14, found); // inside "b"'s string, just past the backslash
        QCOMPARE(found.size(), 1);
        const qsizetype keep = splitter.keepFrom();
        QCOMPARE(text.mid(keep, 4), QByteArray("\"b\":"));
        const QByteArray rest = text.mid(keep);
        splitter.rebase(keep);
        found.clear();
        splitter.scan(rest.constData(), rest.size(), found);
        QCOMPARE(found.size(), 1);
        QCOMPARE(rest.mid(found[0].begin, found[0].end - found[0].begin), QByteArray("\"b\":\"x\\\"y\""));
        QVERIFY(splitter.closed());
    }
};

QTEST_GUILESS_MAIN(TestJsonRootMembers)
#include "tst_jsonrootmembers.moc"
