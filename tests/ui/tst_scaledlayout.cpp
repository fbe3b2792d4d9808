#include "appservices/UITextSize.h"
#include "ui/ScaledFont.h"
#include "ui/ScaledFrames.h"
#include "ui/ScaledLayouts.h"
#include "ui/UITextSizeScaling.h"

#include <QApplication>
#include <QLabel>
#include <QStyle>
#include <QtTest>

#include <limits>

using namespace rc;

Q_DECLARE_METATYPE(rc::TextStyle)
Q_DECLARE_METATYPE(rc::UITextSize)
Q_DECLARE_METATYPE(std::optional<double>)

namespace {
constexpr double kInfinity = std::numeric_limits<double>::infinity();
}

class TestScaledLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QFont body = QApplication::font();
        body.setPointSizeF(13);
        QApplication::setFont(body);
    }

    // With the body font at 13 pt the table reads in the design's points.
    void fontPerStyleAndScale_data()
    {
        QTest::addColumn<TextStyle>("style");
        QTest::addColumn<UITextSize>("size");
        QTest::addColumn<int>("weightOverride"); // -1: none
        QTest::addColumn<double>("points");
        QTest::addColumn<int>("weight");
        const struct { const char *name; TextStyle style; double points; int weight; } styles[] = {
            {"body", TextStyle::body, 13, QFont::Normal},
            {"headline", TextStyle::headline, 13, QFont::DemiBold},
            {"callout", TextStyle::callout, 12, QFont::Normal},
            {"subheadline", TextStyle::subheadline, 11, QFont::Normal},
            {"footnote", TextStyle::footnote, 10, QFont::Normal},
            {"caption", TextStyle::caption, 10, QFont::Normal},
            {"caption 2", TextStyle::caption2, 10, QFont::Normal},
            {"title 3", TextStyle::title3, 15, QFont::Normal},
            {"title 2", TextStyle::title2, 17, QFont::Normal},
            {"title", TextStyle::title, 22, QFont::Normal},
            {"large title", TextStyle::largeTitle, 26, QFont::Normal},
            {"unknown style reads as body", TextStyle(99), 13, QFont::Normal},
        };
        for (UITextSize size : allUITextSizes()) {
            for (const auto &s : styles) {
                QTest::addRow("%s at %d", s.name, basePointSize(size))
                    << s.style << size << -1 << s.points * uiFontScale(size) << s.weight;
            }
        }
        QTest::newRow("scale 1 with a weight override keeps the size") << TextStyle::caption << UITextSize::small
                                                                       << int(QFont::Bold) << 10.0 << int(QFont::Bold);
        QTest::newRow("headline overridden to regular") << TextStyle::headline << UITextSize::large
                                                        << int(QFont::Normal) << 18.0 << int(QFont::Normal);
    }
    void fontPerStyleAndScale()
    {
        QFETCH(TextStyle, style);
        QFETCH(UITextSize, size);
        QFETCH(int, weightOverride);
        QFETCH(double, points);
        QFETCH(int, weight);
        QWidget root;
        auto *child = new QLabel(&root);
        applyUITextSize(&root, size);
        const std::optional<QFont::Weight> override =
            weightOverride < 0 ? std::nullopt : std::optional(QFont::Weight(weightOverride));
        const QFont font = scaledFont(child, style, override);
        QVERIFY(qAbs(font.pointSizeF() - points) < 1e-6);
        QCOMPARE(int(font.weight()), weight);
    }

    void systemFontScalesEvenAtOne_data()
    {
        QTest::addColumn<UITextSize>("size");
        QTest::newRow("small") << UITextSize::small;
        QTest::newRow("large") << UITextSize::large;
    }
    void systemFontScalesEvenAtOne()
    {
        QFETCH(UITextSize, size);
        QWidget root;
        applyUITextSize(&root, size);
        QVERIFY(qAbs(scaledSystemFont(&root, 8).pointSizeF() - 8 * uiFontScale(size)) < 1e-6);
    }

    // A text size change after the stack was made re-applies its spacing;
    // without a value the style's own stays.
    void stackSpacingFollowsTheTextSize_data()
    {
        QTest::addColumn<std::optional<double>>("spacing");
        QTest::newRow("spacing 8") << std::optional<double>(8);
        QTest::newRow("no spacing") << std::optional<double>();
    }
    void stackSpacingFollowsTheTextSize()
    {
        QFETCH(std::optional<double>, spacing);
        QWidget root;
        auto *host = new QWidget(&root);
        auto *stack = new ScaledHBoxLayout(host, spacing);
        host->setLayout(stack);
        const int styleDefault = host->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing);
        QCOMPARE(stack->spacing(), spacing ? 8 : styleDefault);
        applyUITextSize(&root, UITextSize::large);
        QCOMPARE(stack->spacing(), spacing ? qRound(8 * 18.0 / 13) : styleDefault);
        QCOMPARE(*scaledSpacing(8, 18.0 / 13), 8 * 18.0 / 13); // unrounded until the pixel
        applyUITextSize(&root, UITextSize::small);
        QCOMPARE(stack->spacing(), spacing ? 8 : styleDefault);
    }

    void paddingKeepsItsUnscaledLength()
    {
        QWidget root;
        auto *host = new QWidget(&root);
        setScaledPadding(host, 12, 10);
        applyUITextSize(&root, UITextSize::medium);
        QCOMPARE(host->contentsMargins(), QMargins(15, 12, 15, 12));
        applyUITextSize(&root, UITextSize::large);
        QCOMPARE(host->contentsMargins(), QMargins(17, 14, 17, 14));
    }

    void fixedFrame_data()
    {
        QTest::addColumn<std::optional<double>>("width");
        QTest::addColumn<std::optional<double>>("height");
        QTest::addColumn<int>("minWidth");
        QTest::addColumn<int>("maxWidth");
        QTest::addColumn<int>("minHeight");
        QTest::addColumn<int>("maxHeight");
        const int free = QWIDGETSIZE_MAX;
        QTest::newRow("width only") << std::optional<double>(26) << std::optional<double>() << 36 << 36 << 0 << free;
        QTest::newRow("both") << std::optional<double>(13) << std::optional<double>(26) << 18 << 18 << 36 << 36;
        QTest::newRow("infinite width stays free")
            << std::optional<double>(kInfinity) << std::optional<double>(13) << 0 << free << 18 << 18;
    }
    void fixedFrame()
    {
        QFETCH(std::optional<double>, width);
        QFETCH(std::optional<double>, height);
        QWidget root;
        applyUITextSize(&root, UITextSize::large);
        auto *host = new QWidget(&root);
        setScaledFixedFrame(host, width, height);
        QTEST(host->minimumWidth(), "minWidth");
        QTEST(host->maximumWidth(), "maxWidth");
        QTEST(host->minimumHeight(), "minHeight");
        QTEST(host->maximumHeight(), "maxHeight");
    }

    void outsideAnyScaledRootReadsOne()
    {
        QLabel loose;
        QCOMPARE(scaledFont(&loose, TextStyle::body).pointSizeF(), 13.0);
    }
};

QTEST_MAIN(TestScaledLayout)
#include "tst_scaledlayout.moc"
