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
};

QTEST_GUILESS_MAIN(TstSharedText)
#include "tst_sharedtext.moc"
