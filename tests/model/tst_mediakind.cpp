#include "core/MediaExtensions.h"
#include "model/MediaKind.h"

#include <QTest>

using namespace rc;

Q_DECLARE_METATYPE(std::optional<rc::MediaKind>)

// A file's kind is read from its name without a string made for it; it must
// be the kind of its lower-cased extension, as lowerCaseExtension takes it.
class TstMediaKind : public QObject {
    Q_OBJECT
private slots:
    void kindOfAFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::optional<MediaKind>>("kind");
        const std::optional<MediaKind> none;
        QTest::newRow("video") << QStringLiteral("clip.mov") << std::optional(MediaKind::video);
        QTest::newRow("upper case") << QStringLiteral("CLIP.MOV") << std::optional(MediaKind::video);
        QTest::newRow("mixed case audio") << QStringLiteral("take.Wav") << std::optional(MediaKind::audio);
        QTest::newRow("image") << QStringLiteral("IMG_0001.CR3") << std::optional(MediaKind::image);
        QTest::newRow("aif") << QStringLiteral("a.aif") << std::optional(MediaKind::audio);
        QTest::newRow("aiff") << QStringLiteral("a.aiff") << std::optional(MediaKind::audio);
        QTest::newRow("aiffx") << QStringLiteral("a.aiffx") << none;
        QTest::newRow("a prefix of an extension") << QStringLiteral("a.mo") << none;
        QTest::newRow("the longest extension") << QStringLiteral("a.prores") << std::optional(MediaKind::video);
        QTest::newRow("one character longer") << QStringLiteral("a.proresx") << none;
        QTest::newRow("two dots") << QStringLiteral("a.b.jpg") << std::optional(MediaKind::image);
        QTest::newRow("a dot at the end") << QStringLiteral("clip.mov.") << none;
        QTest::newRow("no dot") << QStringLiteral("mov") << none;
        QTest::newRow("hidden, no extension") << QStringLiteral(".mov") << none;
        QTest::newRow("hidden in a path") << QStringLiteral("/a/.mov") << none;
        QTest::newRow("a path") << QStringLiteral("/a.b/clip.MP4") << std::optional(MediaKind::video);
        QTest::newRow("the dot in a folder's name") << QStringLiteral("/a.mov/clip") << none;
        QTest::newRow("a NUL after the extension") << QString::fromUtf16(u"a.mov\0", 6) << none;
        QTest::newRow("a NUL inside") << QString::fromUtf16(u"a.m\0v", 5) << none;
        // The Kelvin sign lower-cases to an ASCII k.
        QTest::newRow("non-ASCII that lower-cases to ASCII") << QString::fromUtf16(u"a.m\u212Av")
                                                             << std::optional(MediaKind::video);
        QTest::newRow("non-ASCII") << QStringLiteral("a.mövie") << none;
        QTest::newRow("a long non-ASCII extension") << QStringLiteral("a.ääääääääää") << none;
    }

    void kindOfAFileName()
    {
        QFETCH(QString, name);
        QFETCH(std::optional<MediaKind>, kind);
        QCOMPARE(mediaKindForFileName(name), kind);
        const QString extension = lowerCaseExtension(name);
        QCOMPARE(mediaKindForFileName(name), extension.isEmpty() ? std::nullopt : mediaKindForExtension(extension));
        // The listing's form of a name (its last component, in UTF-8) gives
        // the same kind.
        const QByteArray listed = name.mid(name.lastIndexOf(u'/') + 1).toUtf8();
        QCOMPARE(mediaKindForUtf8FileName(std::string_view(listed.constData(), size_t(listed.size()))),
                 mediaKindForFileName(name));
    }

    // Every extension of the sets, in either case, is its set's kind.
    void everyExtensionOfTheSets()
    {
        for (const auto &[set, kind] : {std::pair{&videoExtensions(), MediaKind::video},
                                        std::pair{&audioExtensions(), MediaKind::audio},
                                        std::pair{&imageExtensions(), MediaKind::image}}) {
            for (const QString &extension : *set) {
                QCOMPARE(mediaKindForFileName(QStringLiteral("x.") + extension), std::optional(kind));
                QCOMPARE(mediaKindForFileName(QStringLiteral("x.") + extension.toUpper()), std::optional(kind));
                const QByteArray listed = (QStringLiteral("X.") + extension.toUpper()).toUtf8();
                QCOMPARE(mediaKindForUtf8FileName(std::string_view(listed.constData(), size_t(listed.size()))),
                         std::optional(kind));
            }
        }
    }

    // Names next to the members (one letter changed, dropped or added, at
    // every place) are looked up as the sets answer them: a lookup that
    // stops early or runs on into a neighbour's slot gives another kind.
    void neighboursOfEveryExtension()
    {
        QStringList all = videoExtensions().values() + audioExtensions().values() + imageExtensions().values();
        all.sort();
        for (const QString &extension : std::as_const(all)) {
            QStringList near;
            for (qsizetype i = 0; i <= extension.size(); ++i) {
                if (i < extension.size()) {
                    near << QString(extension).remove(i, 1);
                    for (const QChar c : {QChar(u'a'), QChar(u'z'), QChar(u'4'), QChar(u'_')})
                        near << QString(extension).replace(i, 1, c);
                }
                near << QString(extension).insert(i, QChar(u'x'));
            }
            for (const QString &candidate : std::as_const(near)) {
                const std::optional<MediaKind> expected =
                    candidate.isEmpty() ? std::nullopt : mediaKindForExtension(candidate);
                QCOMPARE(mediaKindForFileName(QStringLiteral("x.") + candidate), expected);
                const QByteArray listed = (QStringLiteral("x.") + candidate).toUtf8();
                QCOMPARE(mediaKindForUtf8FileName(std::string_view(listed.constData(), size_t(listed.size()))),
                         expected);
            }
        }
    }
};

QTEST_APPLESS_MAIN(TstMediaKind)
#include "tst_mediakind.moc"
