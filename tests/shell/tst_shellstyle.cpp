#include "shell/ShellIcons.h"
#include "shell/ShellStyle.h"

#include <QImage>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionToolBar>
#include <QWidget>
#include <QtTest>

#include <memory>

using namespace rc;

// The shell's style draws the main toolbar itself where Fusion's gradient
// would be one colour: the result is Fusion's to the pixel, for each place
// of the bar in its row and for a window colour that has a lighter shade.
class TestShellStyle : public QObject
{
    Q_OBJECT

    static QImage drawn(const QStyle &style, const QStyleOptionToolBar &option)
    {
        QImage image(option.rect.size(), QImage::Format_ARGB32_Premultiplied);
        // What nothing paints stays magenta.
        image.fill(QColor(255, 0, 255));
        QPainter painter(&image);
        style.drawControl(QStyle::CE_ToolBar, &option, &painter, nullptr);
        return image;
    }

private slots:
    void theToolbarIsFusionsToThePixel_data()
    {
        QTest::addColumn<QColor>("window");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("area");
        const int top = Qt::TopToolBarArea;
        QTest::newRow("black, the only bar") << QColor(Qt::black) << int(QStyleOptionToolBar::OnlyOne) << top;
        QTest::newRow("black, the last bar") << QColor(Qt::black) << int(QStyleOptionToolBar::End) << top;
        QTest::newRow("black, the first of two") << QColor(Qt::black) << int(QStyleOptionToolBar::Beginning) << top;
        QTest::newRow("black, between two") << QColor(Qt::black) << int(QStyleOptionToolBar::Middle) << top;
        QTest::newRow("black, at the bottom") << QColor(Qt::black) << int(QStyleOptionToolBar::OnlyOne)
                                              << int(Qt::BottomToolBarArea);
        QTest::newRow("window grey") << QColor(30, 30, 32) << int(QStyleOptionToolBar::OnlyOne) << top;
        QTest::newRow("nearly black") << QColor(1, 1, 1) << int(QStyleOptionToolBar::OnlyOne) << top;
    }
    void theToolbarIsFusionsToThePixel()
    {
        QFETCH(QColor, window);
        QFETCH(int, position);
        QFETCH(int, area);
        QStyleOptionToolBar option;
        option.rect = QRect(0, 0, 1280, 38);
        option.state = QStyle::State_Enabled | QStyle::State_Horizontal;
        option.toolBarArea = Qt::ToolBarArea(area);
        option.positionOfLine = QStyleOptionToolBar::ToolBarPosition(position);
        option.palette.setColor(QPalette::Window, window);
        const ShellStyle shell;
        const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        QVERIFY(fusion);
        const QImage ours = drawn(shell, option);
        const QImage theirs = drawn(*fusion, option);
        for (int y = 0; y < ours.height(); ++y)
            QVERIFY2(std::memcmp(ours.constScanLine(y), theirs.constScanLine(y), size_t(ours.bytesPerLine())) == 0,
                     qPrintable(QStringLiteral("row %1: %2 against %3")
                                    .arg(y)
                                    .arg(ours.pixelColor(640, y).name(QColor::HexArgb),
                                         theirs.pixelColor(640, y).name(QColor::HexArgb))));
    }

    // The toolbar's chevrons, painted when first shown, are the ones the
    // icon map paints.
    void theChevronsAreTheIconMaps_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<int>("side");
        const int horizontal = QStyle::SP_ToolBarHorizontalExtensionButton;
        QTest::newRow("horizontal") << horizontal << int(Qt::Horizontal) << false << 16;
        QTest::newRow("horizontal, large") << horizontal << int(Qt::Horizontal) << false << 32;
        QTest::newRow("right to left") << horizontal << int(Qt::Horizontal) << true << 16;
        QTest::newRow("vertical") << int(QStyle::SP_ToolBarVerticalExtensionButton) << int(Qt::Vertical) << false << 16;
    }
    void theChevronsAreTheIconMaps()
    {
        QFETCH(int, which);
        QFETCH(int, orientation);
        QFETCH(bool, rightToLeft);
        QFETCH(int, side);
        const ShellStyle style;
        QWidget widget;
        widget.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        const QIcon shown = style.standardIcon(QStyle::StandardPixmap(which), nullptr, &widget);
        const QIcon painted = toolbarExtensionIcon(Qt::Orientation(orientation), rightToLeft);
        QCOMPARE(shown.pixmap(side).toImage(), painted.pixmap(side).toImage());
    }
};

QTEST_MAIN(TestShellStyle)
#include "tst_shellstyle.moc"
