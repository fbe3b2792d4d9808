#include "core/Localizable.h"
#include "support/FakeClock.h"
#include "ui/FileIcons.h"
#include "ui/LibraryGlyph.h"
#include "ui/StatusCapsule.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace rc;

Q_DECLARE_METATYPE(rc::SizeMatchState)

namespace {

bool near(double a, double b)
{
    return std::abs(a - b) < 1e-6;
}

// Waits for the worker's existence test to come back to the GUI thread.
bool waitForProbe(FileIcons &icons, const QString &extension)
{
    return QTest::qWaitFor([&] { return !icons.isProbing(extension); }, 5000);
}

} // namespace

class TestBadgesAndGlyphs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setLocalizationLanguage(QLocale::English); }

    void sizeBytesText_data()
    {
        QTest::addColumn<QString>("humanReadable");
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("expected");
        QTest::newRow("english, bytes only") << "" << QLocale(QLocale::English) << "1,234,567 bytes";
        QTest::newRow("english, with the readable size") << "1.2 MB" << QLocale(QLocale::English)
                                                         << "1.2 MB \u00B7 1,234,567 bytes";
        QTest::newRow("german groups with dots") << "" << QLocale(QLocale::German) << "1.234.567 bytes";
    }
    void sizeBytesText()
    {
        QFETCH(QString, humanReadable);
        QFETCH(QLocale, locale);
        QTEST(rc::sizeBytesText(humanReadable, 1234567, locale), "expected");
    }

    void sizeMatchBadges_data()
    {
        QTest::addColumn<SizeMatchState>("state");
        QTest::addColumn<QString>("text"); // empty: no badge
        QTest::addColumn<QString>("symbol");
        using K = SizeMatchState::Kind;
        QTest::newRow("none shows no badge") << SizeMatchState{K::none, 0} << "" << "";
        QTest::newRow("match") << SizeMatchState{K::match, 0} << "Same size" << "equal.circle.fill";
        QTest::newRow("larger by 2048") << SizeMatchState{K::mismatch, 2048} << "2,048 bytes apart"
                                        << "exclamationmark.triangle.fill";
        QTest::newRow("smaller by 2048 reads the same") << SizeMatchState{K::mismatch, -2048} << "2,048 bytes apart"
                                                        << "exclamationmark.triangle.fill";
        QTest::newRow("the most negative delta") << SizeMatchState{K::mismatch, std::numeric_limits<qint64>::min()}
                                                 << "9,223,372,036,854,775,808 bytes apart"
                                                 << "exclamationmark.triangle.fill";
    }
    void sizeMatchBadges()
    {
        QFETCH(SizeMatchState, state);
        QFETCH(QString, text);
        QFETCH(QString, symbol);
        const auto capsule = sizeMatchCapsule(state, QLocale(QLocale::English));
        QCOMPARE(capsule.has_value(), !text.isEmpty());
        if (capsule) {
            QCOMPARE(capsule->text, text);
            QCOMPARE(capsule->symbol, symbol);
        }
    }

    void unreachableBadge_data()
    {
        QTest::addColumn<std::optional<QString>>("volume");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("accessible");
        QTest::addColumn<QString>("symbol");
        const int drive = int(UnreachableBadgeKind::driveDisconnected);
        const int missing = int(UnreachableBadgeKind::fileMissing);
        QTest::newRow("named drive") << std::optional<QString>("Media") << drive << "Media"
                                     << "Media Drive not connected" << "externaldrive.badge.xmark";
        QTest::newRow("empty name") << std::optional<QString>("") << drive << "?" << "Drive not connected"
                                    << "externaldrive.badge.xmark";
        QTest::newRow("no name") << std::optional<QString>() << drive << "?" << "Drive not connected"
                                 << "externaldrive.badge.xmark";
        QTest::newRow("missing file") << std::optional<QString>("Media") << missing << "Media"
                                      << "File missing: relink it" << "exclamationmark.triangle.fill";
    }
    void unreachableBadge()
    {
        QFETCH(std::optional<QString>, volume);
        QFETCH(int, kind);
        const Capsule capsule = unreachableCapsule(volume, UnreachableBadgeKind(kind));
        QTEST(capsule.text, "text");
        QTEST(capsule.symbol, "symbol");
        QTEST(unreachableAccessibleText(volume, UnreachableBadgeKind(kind)), "accessible");
    }

    void fileIconCacheKeys_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("key");
        QTest::newRow("upper case") << "/x/Clip.MOV" << "mov";
        QTest::newRow("lower case") << "/x/clip.mov" << "mov";
        QTest::newRow("no extension") << "/x/README" << "";
        QTest::newRow("a dot in a folder only") << "/x/v1.2/README" << "";
        QTest::newRow("last dot wins") << "/x/a.tar.gz" << "gz";
        QTest::newRow("library bundle with a slash") << "/x/Show.fcpbundle/" << "fcpbundle";
    }
    void fileIconCacheKeys()
    {
        QFETCH(QString, path);
        QTEST(FileIcons::cacheKey(path), "key");
    }

    void typeIconsShareOneEntryPerExtension()
    {
        FileIcons icons;
        QVERIFY(!icons.icon("/x/Clip.MOV").isNull());
        icons.icon("/x/other.mov");
        icons.icon("/x/README");
        icons.icon("/x/LICENSE");
        QCOMPARE(icons.typeCacheSize(), 2);
        QCOMPARE(icons.packageCacheSize(), 0);
    }

    // A missing library gives the type icon and fills no package entry; a
    // later existing one fills it, once, on the worker's answer.
    void missingThenExistingLibrary()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("Show.fcpbundle"));
        int probes = 0;
        FileIcons icons([&](const QString &path) {
            ++probes;
            return QFileInfo::exists(path);
        });
        QSignalSpy changed(&icons, &FileIcons::iconsChanged);
        icons.icon(dir.path() + "/Gone.fcpbundle");
        QVERIFY(waitForProbe(icons, "fcpbundle"));
        QCOMPARE(icons.packageCacheSize(), 0);
        QCOMPARE(icons.missingPackageCacheSize(), 1);
        QCOMPARE(changed.size(), 0);

        const QIcon pending = icons.icon(dir.path() + "/Show.fcpbundle");
        QVERIFY(!pending.isNull()); // the type icon until the worker answers
        QVERIFY(waitForProbe(icons, "fcpbundle"));
        QCOMPARE(icons.packageCacheSize(), 1);
        QCOMPARE(changed.size(), 1);
        icons.icon(dir.path() + "/Another.fcpbundle");
        icons.icon(dir.path() + "/Gone.fcpbundle");
        QCOMPARE(probes, 2); // the entry answers every later path of the extension
    }

    void starCorners_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("corners");
        QTest::newRow("five points") << 5 << 10;
        QTest::newRow("three points") << 3 << 6;
        QTest::newRow("none") << 0 << 0;
    }
    void starCorners()
    {
        QFETCH(int, points);
        QFETCH(int, corners);
        const QPainterPath path = starPath(QRectF(0, 0, 100, 50), points, 0.42);
        const QPolygonF polygon = path.toFillPolygon();
        QCOMPARE(qMax(0, int(polygon.size()) - 1), corners); // the closing point repeats the first
        if (points == 0)
            return;
        QCOMPARE(polygon.first(), QPointF(50, 0));
        const double outer = 25;
        QVERIFY(near(QLineF(QPointF(50, 25), polygon[1]).length(), 0.42 * outer));
        QVERIFY(near(QLineF(QPointF(50, 25), polygon[2]).length(), outer));
        const double step = QLineF(QPointF(50, 25), polygon[0]).angleTo(QLineF(QPointF(50, 25), polygon[2]));
        QVERIFY(near(360 - step, 2 * 180.0 / points)); // clockwise on screen
    }

    void glyphGeometryAt100By60()
    {
        const LibraryGlyphGeometry g = libraryGlyphGeometry(QRectF(0, 0, 100, 60));
        QCOMPARE(g.glyph, QRectF(20, 0, 60, 60));
        QVERIFY(near(g.body.width(), 52.2));
        QVERIFY(near(g.body.left(), 23.9));
        QVERIFY(near(g.cornerRadius, 14.4));
        const QPointF centre(50, 30);
        const QPointF expected[4] = {{-10.5, -10.5 + 0.3}, {10.5, -10.5 + 0.3}, {-10.5, 10.5 + 0.3}, {10.5, 10.5 + 0.3}};
        for (int i = 0; i < 4; ++i) {
            QVERIFY(near(g.stars[i].width(), 20.1));
            QVERIFY(near(g.stars[i].center().x() - centre.x(), expected[i].x()));
            QVERIFY(near(g.stars[i].center().y() - centre.y(), expected[i].y()));
        }
    }

    // The stars are holes in the glyph only: the red behind shows through
    // them, and outside the glyph nothing was cut.
    void glyphHolesShowTheBackground()
    {
        QImage image(100, 60, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::red);
        QPainter painter(&image);
        paintLibraryGlyph(painter, QRectF(0, 0, 100, 60), Qt::white);
        painter.end();
        const LibraryGlyphGeometry g = libraryGlyphGeometry(QRectF(0, 0, 100, 60));
        QCOMPARE(image.pixelColor(g.stars[0].center().toPoint()), QColor(Qt::red));
        QCOMPARE(image.pixelColor(QPoint(50, 30)), QColor(Qt::white)); // between the stars
        QCOMPARE(image.pixelColor(QPoint(5, 30)), QColor(Qt::red));    // beside the glyph
    }

    void driveSymbols_data()
    {
        QTest::addColumn<bool>("network");
        QTest::addColumn<bool>("internal");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("network wins over internal") << true << true << "network";
        QTest::newRow("network external") << true << false << "network";
        QTest::newRow("internal") << false << true << "internaldrive";
        QTest::newRow("external") << false << false << "externaldrive";
    }
    void driveSymbols()
    {
        QFETCH(bool, network);
        QFETCH(bool, internal);
        QTEST(driveSymbol(network, internal), "symbol");
    }
};

QTEST_MAIN(TestBadgesAndGlyphs)
#include "tst_badgesandglyphs.moc"
