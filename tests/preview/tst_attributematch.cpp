#include "preview/AttributeMatchBadge.h"
#include "ui/KindColors.h"
#include "ui/ScaledFont.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QtTest>

#include <optional>

using namespace rc;

Q_DECLARE_METATYPE(rc::AttributeMatchState)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

const std::optional<QString> kNoLabel;

double lineHeight(double scale)
{
    return QFontMetricsF(scaledFontAt(scale, TextStyle::caption2)).height();
}

double advance(const QString &text, double scale)
{
    return QFontMetricsF(scaledFontAt(scale, TextStyle::caption2)).horizontalAdvance(text);
}

} // namespace

class TestAttributeMatch : public QObject
{
    Q_OBJECT

private slots:
    void badgeLook_data()
    {
        QTest::addColumn<AttributeMatchState>("state");
        QTest::addColumn<std::optional<QString>>("label");
        QTest::addColumn<bool>("drawn");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QString>("text");
        QTest::newRow("none draws nothing, label or not")
            << AttributeMatchState::none << std::optional<QString>("Match") << false << "" << QColor() << "";
        QTest::newRow("match with a label") << AttributeMatchState::match << std::optional<QString>("Match") << true
                                            << "equal.circle.fill" << kindcolors::green() << "Match";
        QTest::newRow("match alone") << AttributeMatchState::match << kNoLabel << true << "equal.circle.fill"
                                     << kindcolors::green() << "";
        QTest::newRow("mismatch with a label")
            << AttributeMatchState::mismatch << std::optional<QString>("Differs") << true
            << "exclamationmark.triangle.fill" << kindcolors::orange() << "Differs";
        QTest::newRow("mismatch alone") << AttributeMatchState::mismatch << kNoLabel << true
                                        << "exclamationmark.triangle.fill" << kindcolors::orange() << "";
    }
    void badgeLook()
    {
        QFETCH(AttributeMatchState, state);
        QFETCH(std::optional<QString>, label);
        QFETCH(bool, drawn);
        const auto capsule = attributeMatchCapsule(state, label);
        QCOMPARE(capsule.has_value(), drawn);
        if (!capsule) {
            QCOMPARE(attributeMatchBadgeSize(state, label, 1.0), QSizeF(0, 0));
            return;
        }
        QTEST(capsule->symbol, "symbol");
        QTEST(capsule->color, "color");
        QTEST(capsule->text, "text");
        QCOMPARE(capsule->horizontalPadding, 6.0);
        QCOMPARE(capsule->verticalPadding, 0.0);
    }

    // The side padding, the symbol-label spacing and the font follow the text
    // size; a badge without a word keeps no spacing for it.
    void badgeSize_data()
    {
        QTest::addColumn<double>("scale");
        QTest::newRow("scale 1") << 1.0;
        QTest::newRow("scale 1.5") << 1.5;
        QTest::newRow("scale 2") << 2.0;
    }
    void badgeSize()
    {
        QFETCH(double, scale);
        const QSizeF bare = attributeMatchBadgeSize(AttributeMatchState::match, kNoLabel, scale);
        QCOMPARE(bare.width(), lineHeight(scale) + 12 * scale);
        QCOMPARE(bare.height(), lineHeight(scale));
        const QSizeF worded = attributeMatchBadgeSize(AttributeMatchState::mismatch, QStringLiteral("Differs"), scale);
        QCOMPARE(worded.width(), bare.width() + 3 * scale + advance(QStringLiteral("Differs"), scale));
        if (scale > 1)
            QVERIFY(lineHeight(scale) > lineHeight(1.0));
    }

    // The corner radius is 2 points at every text size: at scale 2 the pixel
    // next to the corner along the top edge is inside the shape, which a
    // radius that grew to 4 would leave empty.
    void cornerRadiusStaysTwoPoints()
    {
        const double scale = 2.0;
        const QSizeF size = attributeMatchBadgeSize(AttributeMatchState::match, kNoLabel, scale);
        QImage image(size.toSize() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            paintAttributeMatchBadge(painter, QRectF(QPointF(0, 0), size), AttributeMatchState::match, kNoLabel,
                                     scale);
        }
        QVERIFY(qAlpha(image.pixel(1, 0)) > 0);
        QVERIFY(qAlpha(image.pixel(0, 0)) < qAlpha(image.pixel(3, 3)));
        const QColor tint = image.pixelColor(3, 3);
        QVERIFY(tint.green() > tint.red());
    }
};

QTEST_MAIN(TestAttributeMatch)
#include "tst_attributematch.moc"
