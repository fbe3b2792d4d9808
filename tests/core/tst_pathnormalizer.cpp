#include "core/PathNormalizer.h"

#include <QDir>
#include <QtConcurrent/QtConcurrentMap>
#include <QtTest>

using namespace rc;

Q_DECLARE_METATYPE(rc::ExtensionClass)

class TestPathNormalizer : public QObject
{
    Q_OBJECT

private slots:
    void copySuffixPatternIsTheSystemText()
    {
        QCOMPARE(PathNormalizer::copySuffixPatternText.size(), 29);
        QVERIFY(PathNormalizer::copySuffixPattern().isValid());
    }

    void stripCopySuffix_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stripped");
        QTest::newRow("suffix before extension") << "Clip (fcp1).mov" << "Clip.mov";
        QTest::newRow("any case") << "Clip (FCP12).MOV" << "Clip.MOV";
        QTest::newRow("no extension") << "Clip (fcp1)" << "Clip (fcp1)";
        QTest::newRow("no white space") << "Clip(fcp1).mov" << "Clip(fcp1).mov";
        QTest::newRow("not before the extension") << "Clip (fcp1) copy.mov" << "Clip (fcp1) copy.mov";
        QTest::newRow("no digits") << "Clip (fcp).mov" << "Clip (fcp).mov";
        QTest::newRow("two suffixes: only the last goes") << "Clip (fcp1) (fcp2).mov" << "Clip (fcp1).mov";
        QTest::newRow("tab") << "Clip\t(fcp3).mov" << "Clip.mov";
        QTest::newRow("several blanks") << "Clip   \t (fcp3).mov" << "Clip.mov";
        QTest::newRow("only before the last extension") << "Clip (fcp1).tar.gz" << "Clip (fcp1).tar.gz";
        QTest::newRow("empty extension") << "Clip (fcp1)." << "Clip (fcp1).";
        QTest::newRow("suffix in a folder stays") << "/A (fcp1)/b.mov" << "/A (fcp1)/b.mov";
        QTest::newRow("suffix of the file in a path") << "/A/b (fcp2).mov" << "/A/b.mov";
        QTest::newRow("folder suffix followed by a dotless rest") << "/A (fcp1).x/b" << "/A.x/b";
        // White space and digits as ICU sees them.
        QTest::newRow("no-break space") << QString::fromUtf8("Clip\u00A0(fcp1).mov") << "Clip.mov";
        QTest::newRow("next line U+0085") << QString::fromUtf8("Clip\u0085(fcp1).mov") << "Clip.mov";
        QTest::newRow("ideographic space") << QString::fromUtf8("Clip\u3000(fcp1).mov") << "Clip.mov";
        QTest::newRow("vertical tab") << "Clip\v(fcp1).mov" << "Clip.mov";
        QTest::newRow("Mongolian vowel separator is no space") << QString::fromUtf8("Clip\u180E(fcp1).mov")
                                                              << QString::fromUtf8("Clip\u180E(fcp1).mov");
        QTest::newRow("zero-width space is no space") << QString::fromUtf8("Clip\u200B(fcp1).mov")
                                                      << QString::fromUtf8("Clip\u200B(fcp1).mov");
        QTest::newRow("full-width digit") << QString::fromUtf8("Clip (fcp\uFF11).mov") << "Clip.mov";
        QTest::newRow("extension running to a newline") << "Clip (fcp1).mov\n" << "Clip.mov\n";
        QTest::newRow("non-ASCII name") << QString::fromUtf8("Überblick (fcp4).mov") << QString::fromUtf8("Überblick.mov");
    }
    void stripCopySuffix()
    {
        QFETCH(QString, name);
        QFETCH(QString, stripped);
        QCOMPARE(PathNormalizer::stripCopySuffix(name), stripped);
    }

    void stripCopySuffixFromManyThreads()
    {
        QStringList names;
        for (int i = 0; i < 2000; ++i)
            names.append(QStringLiteral("Clip %1 (fcp%1).mov").arg(i));
        const QStringList stripped = QtConcurrent::blockingMapped(names, [](const QString &n) {
            return PathNormalizer::stripCopySuffix(n);
        });
        for (int i = 0; i < 2000; ++i)
            QCOMPARE(stripped.at(i), QStringLiteral("Clip %1.mov").arg(i));
    }

    void resolveSymlinkDestination_data()
    {
        const QString cwd = QDir::currentPath();
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("link"); // null: no link
        QTest::addColumn<QString>("resolved");
        QTest::newRow("relative against the link's folder")
            << "../Media/a.mov" << "/L/Lib.fcpbundle/E/Original Media/a.mov" << "/L/Lib.fcpbundle/E/Media/a.mov";
        QTest::newRow("absolute ignores the link") << "/X/a.mov" << "/L/E/a.mov" << "/X/a.mov";
        QTest::newRow("absolute is standardized") << "/X/./Y/../a.mov" << QString() << "/X/a.mov";
        QTest::newRow("absolute with trailing slash") << "/X/a.mov/" << QString() << "/X/a.mov";
        QTest::newRow("no dot pieces kept") << "./a/../../b/./c.mov" << "/L/E/F/link.mov" << "/L/E/b/c.mov";
        QTest::newRow("sibling") << "a.mov" << "/L/E/link.mov" << "/L/E/a.mov";
        QTest::newRow("climbing above the root") << "../../../../a.mov" << "/L/E/link.mov" << "/a.mov";
        QTest::newRow("link path not standardized") << "a.mov" << "/L/x/../E/link.mov" << "/L/E/a.mov";
        QTest::newRow("relative without a link") << "a/../b.mov" << QString() << QDir::cleanPath(cwd + "/b.mov");
    }
    void resolveSymlinkDestination()
    {
        QFETCH(QString, destination);
        QFETCH(QString, link);
        QFETCH(QString, resolved);
        const std::optional<QString> linkPath = link.isNull() ? std::nullopt : std::optional<QString>(link);
        QCOMPARE(resolveSymlinkDestinationPath(destination, linkPath), resolved);
    }

    void resolveDoesNotFollowLinks()
    {
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.path() + "/real/sub"));
        QVERIFY(QFile::link(dir.path() + "/real/sub", dir.path() + "/alias"));
        // "alias/.." is lexically the temporary folder, not "real".
        QCOMPARE(resolveSymlinkDestinationPath(QStringLiteral("alias/../a.mov"), dir.path() + "/link.mov"),
                 dir.path() + "/a.mov");
    }

    void insideLibraryBundle_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("inside");
        QTest::newRow("file in a bundle, upper case") << "/X/My.FCPBUNDLE/a.mov" << true;
        QTest::newRow("the bundle itself") << "/X/My.fcpbundle" << true;
        QTest::newRow("bundle with trailing slash") << "/X/My.fcpbundle/" << true;
        QTest::newRow("deep inside") << "/X/My.fcpbundle/E/Original Media/a.mov" << true;
        QTest::newRow("zip of a bundle") << "/X/My.fcpbundle.zip/a.mov" << false;
        QTest::newRow("no bundle") << "/X/Y/a.mov" << false;
        QTest::newRow("dots leave the bundle") << "/X/My.fcpbundle/../a.mov" << false;
    }
    void insideLibraryBundle()
    {
        QFETCH(QString, path);
        QFETCH(bool, inside);
        QCOMPARE(isInsideLibraryBundle(path), inside);
    }

    void originalMediaContextKey_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("key"); // null: nothing
        QTest::newRow("event folder, two leading slashes")
            << "/Vol/Lib.fcpbundle/Event A/Original Media/a.mov" << "//vol/lib.fcpbundle/event a";
        QTest::newRow("no Original Media") << "/Vol/Lib.fcpbundle/Event A/a.mov" << QString();
        QTest::newRow("other case") << "/Vol/Lib.fcpbundle/Event A/original media/a.mov" << QString();
        QTest::newRow("first of two") << "/A/Original Media/B/Original Media/x" << "//a";
        QTest::newRow("standardized first") << "/Vol/L/E/x/../Original Media/a.mov" << "//vol/l/e";
        QTest::newRow("directly below the root") << "/Original Media/a.mov" << "/";
        QTest::newRow("the folder itself") << "/Vol/E/Original Media" << "//vol/e";
    }
    void originalMediaContextKey()
    {
        QFETCH(QString, path);
        QFETCH(QString, key);
        const std::optional<QString> expected = key.isNull() ? std::nullopt : std::optional<QString>(key);
        QCOMPARE(PathNormalizer::originalMediaContextKey(path), expected);
    }

    void classifyExtension_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<ExtensionClass>("kind");
        QTest::newRow("XMP") << "XMP" << ExtensionClass::sidecar;
        QTest::newRow("aae") << "aae" << ExtensionClass::sidecar;
        QTest::newRow("thm") << "thm" << ExtensionClass::sidecar;
        QTest::newRow("Srt") << "Srt" << ExtensionClass::sidecar;
        QTest::newRow("vtt") << "vtt" << ExtensionClass::sidecar;
        QTest::newRow("MOV") << "MOV" << ExtensionClass::video;
        QTest::newRow("braw") << "braw" << ExtensionClass::video;
        QTest::newRow("M4A") << "M4A" << ExtensionClass::audio;
        QTest::newRow("CR3") << "CR3" << ExtensionClass::image;
        QTest::newRow("heic") << "heic" << ExtensionClass::image;
        QTest::newRow("txt") << "txt" << ExtensionClass::other;
        QTest::newRow("with its dot") << ".mov" << ExtensionClass::other;
        QTest::newRow("empty") << "" << ExtensionClass::other;
    }
    void classifyExtension()
    {
        QFETCH(QString, extension);
        QFETCH(ExtensionClass, kind);
        QCOMPARE(PathNormalizer::classifyExtension(extension), kind);
    }
};

QTEST_GUILESS_MAIN(TestPathNormalizer)
#include "tst_pathnormalizer.moc"
