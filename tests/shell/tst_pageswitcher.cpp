#include "core/Localizable.h"
#include "model/PageTab.h"
#include "shell/DarkAppearance.h"
#include "shell/SegmentedTabBar.h"

#include <QToolButton>
#include <QtTest>

#include <algorithm>

using namespace rc;

class TestPageSwitcher : public QObject
{
    Q_OBJECT

private slots:
    // The window's own palette: the other segments' titles are its text.
    void initTestCase() { applyDarkAppearance(*qApp); }

    void tooltipsCarryThePageNumber_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("english") << int(QLocale::English);
        QTest::newRow("korean") << int(QLocale::Korean);
    }
    void tooltipsCarryThePageNumber()
    {
        QFETCH(int, language);
        setLocalizationLanguage(QLocale::Language(language));
        SegmentedTabBar bar;
        const QList<QToolButton *> segments = bar.findChildren<QToolButton *>();
        QCOMPARE(segments.size(), 3);
        for (PageTab page : allPageTabs()) {
            auto *segment = bar.findChild<QToolButton *>(QStringLiteral("segment_") + pageTabText(page));
            QVERIFY(segment);
            QCOMPARE(segment->toolTip(), pageTabTooltip(page) + QStringLiteral(" - ") + QString::number(int(page) + 1));
        }
        setLocalizationLanguage(std::nullopt);
    }

    // Each segment is its state's fill inside a one-pixel border, its title
    // dimmed while the switcher cannot be used; the chosen page's stands out
    // only while it can.
    void eachSegmentIsDrawnInItsState_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("page");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<QColor>("border");
        const QColor accent(0x00, 0x71, 0xe3), plain(0x2c, 0x2c, 0x2e), edge(0x48, 0x48, 0x4c);
        const QColor waiting(0x3a, 0x3a, 0x3c);
        QTest::newRow("chosen") << true << 0 << accent << accent;
        QTest::newRow("beside the chosen") << true << 1 << plain << edge;
        QTest::newRow("last") << true << 2 << plain << edge;
        QTest::newRow("chosen, not usable yet") << false << 0 << waiting << waiting;
        QTest::newRow("beside the chosen, not usable yet") << false << 1 << plain << edge;
    }
    void eachSegmentIsDrawnInItsState()
    {
        QFETCH(bool, enabled);
        QFETCH(int, page);
        QFETCH(QColor, fill);
        QFETCH(QColor, border);
        SegmentedTabBar bar;
        bar.setEnabled(enabled);
        bar.adjustSize();
        auto *segment = bar.findChild<QToolButton *>(QStringLiteral("segment_") + pageTabText(PageTab(page)));
        QVERIFY(segment);
        const QImage image = segment->grab().toImage();
        const int right = image.width() - 1, bottom = image.height() - 1;
        for (const QPoint at : {QPoint(0, 0), QPoint(right, bottom), QPoint(0, bottom / 2), QPoint(right / 2, 0),
                                QPoint(right, bottom / 2), QPoint(right / 2, bottom)})
            QCOMPARE(image.pixelColor(at), border);
        for (const QPoint at : {QPoint(1, 1), QPoint(right - 1, bottom - 1), QPoint(2, bottom / 2)})
            QCOMPARE(image.pixelColor(at), fill);
        // The title: its brightest channel, dim grey while not usable.
        int brightest = 0;
        for (int y = 1; y < bottom; ++y)
            for (int x = 1; x < right; ++x) {
                const QColor colour = image.pixelColor(x, y);
                brightest = std::max({brightest, colour.red(), colour.green()});
            }
        if (enabled)
            QVERIFY2(brightest > 0xa0, qPrintable(QString::number(brightest)));
        else
            QVERIFY2(brightest > fill.green() && brightest <= 0x73, qPrintable(QString::number(brightest)));
    }
};

QTEST_MAIN(TestPageSwitcher)
#include "tst_pageswitcher.moc"
