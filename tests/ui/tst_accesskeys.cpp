// Every item of a menu gets its own access key: the preferred letter, else
// the first free letter of its text, else a Latin letter in parentheses for
// a text that has none free (Korean).

#include "ui/AccessKeys.h"

#include <QTest>

using rc::AccessKeys;

class TestAccessKeys : public QObject
{
    Q_OBJECT

private slots:
    void eachTextOfAMenuGetsAKeyOfItsOwn_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("preferred"); // one letter per text, ' ' for none
        QTest::addColumn<QStringList>("marked");
        QTest::newRow("first letters")
            << QStringList{"Add Library…", "Scan Drives", "Manage Media…"} << QStringLiteral("   ")
            << QStringList{"&Add Library…", "&Scan Drives", "&Manage Media…"};
        QTest::newRow("a first letter taken moves on")
            << QStringList{"Add Library…", "Add Media Folder…"} << QStringLiteral("  ")
            << QStringList{"&Add Library…", "A&dd Media Folder…"};
        QTest::newRow("letters differing only in case are one key")
            << QStringList{"Media", "manage"} << QStringLiteral("  ") << QStringList{"&Media", "m&anage"};
        QTest::newRow("the preferred letter, in the text's case")
            << QStringList{"File", "Exit"} << QStringLiteral("FX") << QStringList{"&File", "E&xit"};
        QTest::newRow("a preferred letter taken")
            << QStringList{"File", "Folder"} << QStringLiteral("FF") << QStringList{"&File", "F&older"};
        QTest::newRow("a preferred letter the text lacks")
            << QStringList{"View"} << QStringLiteral("Q") << QStringList{"&View"};
        QTest::newRow("korean titles take their letter in parentheses")
            << QStringList{"파일", "편집", "보기", "도움말"} << QStringLiteral("FEVH")
            << QStringList{"파일(&F)", "편집(&E)", "보기(&V)", "도움말(&H)"};
        QTest::newRow("korean items, before the ellipsis")
            << QStringList{"라이브러리 추가…", "미디어 폴더 추가...", "설정"} << QStringLiteral("   ")
            << QStringList{"라이브러리 추가(&A)…", "미디어 폴더 추가(&B)...", "설정(&C)"};
        QTest::newRow("latin letters inside a korean text")
            << QStringList{"Reelcask 정보", "Reelcask 종료"} << QStringLiteral("  ")
            << QStringList{"&Reelcask 정보", "R&eelcask 종료"};
        QTest::newRow("an ampersand of the text stays one")
            << QStringList{"Copy & Relink", "&"} << QStringLiteral("  ")
            << QStringList{"&Copy && Relink", "&&(&A)"};
        QTest::newRow("digits count as keys")
            << QStringList{"1", "1 2"} << QStringLiteral("  ") << QStringList{"&1", "1 &2"};
    }
    void eachTextOfAMenuGetsAKeyOfItsOwn()
    {
        QFETCH(QStringList, texts);
        QFETCH(QString, preferred);
        QFETCH(QStringList, marked);
        AccessKeys keys;
        QStringList got;
        for (qsizetype i = 0; i < texts.size(); ++i) {
            const QChar letter = preferred.at(i);
            got.append(keys.mark(texts.at(i), letter == u' ' ? QChar() : letter));
        }
        QCOMPARE(got, marked);
    }

    // With all 36 letters and digits taken, a text goes without a key.
    void aFullMenuLeavesTheRestWithoutAKey()
    {
        AccessKeys keys;
        for (char c : QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"))
            keys.mark(QString(QChar(c)));
        QCOMPARE(keys.mark(QStringLiteral("Quit")), QStringLiteral("Quit"));
        QCOMPARE(keys.mark(QStringLiteral("설정")), QStringLiteral("설정"));
    }
};

QTEST_GUILESS_MAIN(TestAccessKeys)
#include "tst_accesskeys.moc"
