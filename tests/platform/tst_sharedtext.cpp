#include "platform/SharedText.h"

#include <QTest>

using namespace rc;

class TstSharedText : public QObject {
    Q_OBJECT
private slots:
    void tailIsTheTextsEnd_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("from");
        const QString path = QStringLiteral("/Volumes/Card/DCIM/100CANON/IMG_0001.CR3");
        QTest::newRow("name") << QString(path) << qsizetype(path.lastIndexOf(u'/') + 1);
        QTest::newRow("below the root, with its slash") << QString(path) << qsizetype(13);
        QTest::newRow("whole text") << QString(path) << qsizetype(0);
        QTest::newRow("last character") << QString(path) << qsizetype(path.size() - 1);
        QTest::newRow("nothing left") << QString(path) << qsizetype(path.size());
        QTest::newRow("made at run time") << (path + QStringLiteral("/x")) << qsizetype(5);
        QTest::newRow("raw data (not shared)") << QString::fromRawData(path.constData(), path.size()) << qsizetype(3);
    }

    // Equal to the copy it replaces in every reading: content, length, the
    // terminating null C APIs read.
    void tailIsTheTextsEnd()
    {
        QFETCH(QString, text);
        QFETCH(qsizetype, from);
        const QString tail = sharedTail(text, from);
        const QString copied = text.sliced(from);
        QCOMPARE(tail, copied);
        QCOMPARE(tail.size(), copied.size());
        QCOMPARE(tail.isEmpty(), copied.isEmpty());
        QCOMPARE(qHash(tail), qHash(copied));
        const ushort *chars = tail.utf16();
        QCOMPARE(chars[tail.size()], ushort(0));
        QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t *>(chars)), copied);
    }

    // Either string changed, or the text gone, leaves the other as it was.
    void changesDoNotReachTheOther()
    {
        QString text = QStringLiteral("/Media/Event/clip.mov");
        text.detach();
        QString tail = sharedTail(text, 7);
        tail.replace(0, 5, QStringLiteral("Other"));
        QCOMPARE(text, QStringLiteral("/Media/Event/clip.mov"));
        QCOMPARE(tail, QStringLiteral("Other/clip.mov"));

        QString again = sharedTail(text, 13);
        text[13] = u'C';
        QCOMPARE(again, QStringLiteral("clip.mov"));
        QCOMPARE(text, QStringLiteral("/Media/Event/Clip.mov"));

        QString last = sharedTail(text, 7);
        text = QString();
        last.append(QStringLiteral(" 2"));
        QCOMPARE(last, QStringLiteral("Event/Clip.mov 2"));
        last.prepend(u'/');
        QCOMPARE(last, QStringLiteral("/Event/Clip.mov 2"));
    }

    void packedCopiesAreTheirTexts_data()
    {
        QTest::addColumn<QStringList>("texts");
        const QString path = QStringLiteral("/Volumes/Footage/Day 1/A001_C0001.mov");
        QTest::newRow("paths") << QStringList{path, path + QStringLiteral("x"), QStringLiteral("/a")};
        QTest::newRow("empty between") << QStringList{path, QString(), QStringLiteral(""), path};
        QTest::newRow("non-ASCII") << QStringList{QString::fromUtf8("/미디어/é.mov"), QString::fromUtf8("😀")};
        QTest::newRow("a long text") << QStringList{path, QString(5000, u'x'), path};
        // Enough to fill several of the thread's buffers, so that copies
        // stand at their ends and starts.
        QStringList many;
        for (int i = 0; i < 6000; ++i)
            many.append(path + QString::number(i));
        QTest::newRow("across buffers") << many;
    }

    // Each copy reads as its text, ends in its own null, and is not a text
    // made before it.
    void packedCopiesAreTheirTexts()
    {
        QFETCH(QStringList, texts);
        QStringList copies;
        for (const QString &text : std::as_const(texts))
            copies.append(packedText(text));
        for (qsizetype i = 0; i < texts.size(); ++i) {
            QCOMPARE(copies.at(i), texts.at(i));
            QCOMPARE(copies.at(i).isEmpty(), texts.at(i).isEmpty());
            QCOMPARE(copies.at(i).utf16()[copies.at(i).size()], ushort(0));
        }
    }

    // A copy changed, alone in its buffer or beside others, leaves every
    // other copy as it was.
    void packedCopiesChangeAlone()
    {
        QString a = packedText(u"/Media/Event/a.mov");
        QString b = packedText(u"/Media/Event 2/b.mov");
        QString c = packedText(u"/Media/Event/c.mov");
        a.append(QStringLiteral(" and more text than the gap after it"));
        QCOMPARE(b, QStringLiteral("/Media/Event 2/b.mov"));
        QCOMPARE(c, QStringLiteral("/Media/Event/c.mov"));

        // The thread moves on to other buffers: c is the last one holding
        // its own, and its change writes where a and b stood.
        for (int i = 0; i < 20000; ++i)
            (void)packedText(QStringLiteral("/Volumes/Other/%1").arg(i));
        a = QString();
        b = QString();
        c.append(QStringLiteral(" 2"));
        c.prepend(u'/');
        QCOMPARE(c, QStringLiteral("//Media/Event/c.mov 2"));
        const QString d = packedText(u"/Media/d.mov");
        QCOMPARE(c, QStringLiteral("//Media/Event/c.mov 2"));
        QCOMPARE(d, QStringLiteral("/Media/d.mov"));
    }
};

QTEST_GUILESS_MAIN(TstSharedText)
#include "tst_sharedtext.moc"
