#include "pages/libraries/views/Page1Layout.h"

#include <QTest>

#include <cmath>

using namespace rc;

Q_DECLARE_METATYPE(std::optional<double>)

class TestPage1Layout : public QObject
{
    Q_OBJECT

private slots:
    void rightColumn_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("playerRatio");
        QTest::addColumn<double>("viewerRatio");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<std::optional<double>>("aspect");
        QTest::addColumn<double>("playerWidth");
        QTest::addColumn<double>("playerHeight");
        QTest::addColumn<double>("listsHeight");
        QTest::addColumn<bool>("showsInfo");
        QTest::addColumn<std::optional<double>>("snap");

        // 600 wide, 812 high: Hc 800, available 794.
        QTest::newRow("wide column shows the info panel") << 600.0 << 812.0 << 0.5 << 0.5 << false
                                                          << std::optional<double>() << 297.0 << 397.0
                                                          << 397.0 - 47 << true
                                                          << std::optional<double>(297.0 / (16.0 / 9) / 794);
        QTest::newRow("exactly 546 shows it") << 546.0 << 812.0 << 0.5 << 0.5 << false << std::optional<double>()
                                              << 270.0 << 397.0 << 350.0 << true
                                              << std::optional<double>(0.2); // 0.191 snaps at the limit
        QTest::newRow("545 gives the player the whole width") << 545.0 << 812.0 << 0.5 << 0.5 << false
                                                              << std::optional<double>() << 545.0 << 397.0 << 350.0
                                                              << false << std::optional<double>(0.386);
        QTest::newRow("stored player ratio below the limit lays out as 0.2")
            << 400.0 << 812.0 << 0.1 << 0.5 << false << std::optional<double>() << 400.0 << 794 * 0.2
            << 794 * 0.8 - 47 << false << std::optional<double>(0.2834);
        QTest::newRow("stored player ratio above the limit lays out as 0.7")
            << 400.0 << 812.0 << 0.9 << 0.5 << false << std::optional<double>() << 400.0 << 794 * 0.7
            << 794 * 0.3 - 47 << false << std::optional<double>(0.2834);
        QTest::newRow("viewer ratio 0.3 lays out as 0.45") << 606.0 << 812.0 << 0.5 << 0.3 << false
                                                           << std::optional<double>() << 270.0 << 397.0 << 350.0
                                                           << true << std::optional<double>(0.2);
        QTest::newRow("viewer ratio 0.95 lays out as 0.82") << 606.0 << 812.0 << 0.5 << 0.95 << false
                                                            << std::optional<double>() << 492.0 << 397.0 << 350.0
                                                            << true << std::optional<double>(0.3485);
        QTest::newRow("a reported square aspect") << 400.0 << 812.0 << 0.5 << 0.5 << false
                                                  << std::optional<double>(1.0) << 400.0 << 397.0 << 350.0 << false
                                                  << std::optional<double>(0.5038);
        QTest::newRow("a tall aspect caps the snap at 0.7")
            << 400.0 << 812.0 << 0.5 << 0.5 << false << std::optional<double>(0.25) << 400.0 << 397.0 << 350.0
            << false << std::optional<double>(0.7);
        QTest::newRow("hidden preview: the card takes the column, no snap")
            << 600.0 << 812.0 << 0.5 << 0.5 << true << std::optional<double>() << 297.0 << 0.0
            << 812.0 - 12 - 6 - 40 - 1 << true << std::optional<double>();
        QTest::newRow("zero height: nothing, no snap") << 600.0 << 0.0 << 0.5 << 0.5 << false
                                                       << std::optional<double>() << 297.0 << 0.0 << 0.0 << true
                                                       << std::optional<double>();
        QTest::newRow("negative sizes clamp to zero") << -20.0 << -50.0 << 0.5 << 0.5 << false
                                                      << std::optional<double>() << 0.0 << 0.0 << 0.0 << false
                                                      << std::optional<double>();
        QTest::newRow("zero aspect: no snap") << 400.0 << 812.0 << 0.5 << 0.5 << false
                                              << std::optional<double>(0.0) << 400.0 << 397.0 << 350.0 << false
                                              << std::optional<double>();
    }
    void rightColumn()
    {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(double, playerRatio);
        QFETCH(double, viewerRatio);
        QFETCH(bool, hidden);
        QFETCH(std::optional<double>, aspect);
        QFETCH(double, playerWidth);
        QFETCH(double, playerHeight);
        QFETCH(double, listsHeight);
        QFETCH(bool, showsInfo);
        QFETCH(std::optional<double>, snap);
        Page1Ratios ratios;
        ratios.playerHeight = playerRatio;
        ratios.viewerInfo = viewerRatio;
        ratios.isPreviewSectionHidden = hidden;
        ratios.list = 0.5;
        const Page1RightLayout layout = page1RightLayout(width, height, ratios, aspect);
        QCOMPARE(layout.showsInfoPanel, showsInfo);
        QVERIFY2(std::abs(layout.playerWidth - playerWidth) < 0.01, qPrintable(QString::number(layout.playerWidth)));
        QVERIFY2(std::abs(layout.playerHeight - playerHeight) < 0.01, qPrintable(QString::number(layout.playerHeight)));
        QVERIFY2(std::abs(layout.listsHeight - listsHeight) < 0.01, qPrintable(QString::number(layout.listsHeight)));
        QCOMPARE(layout.originalsHeight + layout.symlinksHeight, layout.listsHeight);
        QCOMPARE(layout.snapRatio.has_value(), snap.has_value());
        if (snap)
            QVERIFY2(std::abs(*layout.snapRatio - *snap) < 0.001, qPrintable(QString::number(*layout.snapRatio)));
        // The layout limits what it draws, never the stored ratios.
        QCOMPARE(ratios.playerHeight, playerRatio);
        QCOMPARE(ratios.viewerInfo, viewerRatio);
    }

    void rootAndLeftColumns()
    {
        Page1Ratios ratios;
        ratios.page1Horizontal = 0.25; // below the drag limit of 1/3, kept as stored
        ratios.leftPanel = 0.6;
        const Page1RootLayout root = page1RootLayout(1018, ratios);
        QCOMPARE(root.availableWidth, 1000.0);
        QCOMPARE(root.leftWidth, 250.0);
        QCOMPARE(root.rightWidth, 750.0);
        const Page1LeftLayout left = page1LeftLayout(518, ratios);
        QCOMPARE(left.leftAvailableHeight, 500.0);
        QCOMPARE(left.selectorHeight, 300.0);
        QCOMPARE(left.infoHeight, 200.0);
    }
};

QTEST_GUILESS_MAIN(TestPage1Layout)
#include "tst_page1layout.moc"
