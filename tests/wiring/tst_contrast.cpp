// Text and its background reach 4.5:1 (WCAG AA), measured on what the real
// widgets draw: the destructive button of the deletion sheet, the
// preview's hint, the chosen page's segment; and the focus ring stands out
// at 3:1 from the fills it is drawn over.

#include "ui/FileIcons.h"
#include "pages/mediafolders/views/UnusedFilesDeleteSheet.h"
#include "preview/VideoPlayerBox.h"
#include "shell/DarkAppearance.h"
#include "shell/SegmentedTabBar.h"
#include "support/FakeClock.h"
#include "ui/FocusRing.h"
#include "ui/ShellColors.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>

#include <cmath>

using namespace rc;

namespace {

double luminance(const QColor &colour)
{
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of what `widget` draws inside `area`: its most common colour
// (the background) against the pixel that differs from it most (the
// strokes of the text).
double drawnContrast(QWidget *widget, QRect area = {})
{
    const QImage picture = widget->grab().toImage();
    const qreal ratio = picture.devicePixelRatio();
    const QRect box = area.isNull() ? QRect(QPoint(), picture.size())
                                    : QRect((area.topLeft() * ratio), area.size() * ratio);
    QHash<QRgb, int> counts;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            ++counts[picture.pixel(x, y)];
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, contrast(QColor(it.key()), QColor(background)));
    return best;
}

} // namespace

class TestContrast : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { applyDarkAppearance(*qApp); }

    void theDeletionButtonReadsAtFourAndAHalf()
    {
        MediaFile file;
        file.id = QUuid::createUuid();
        file.url = QStringLiteral("/Volumes/M/clip.mov");
        file.name = QStringLiteral("clip.mov");
        FileIcons icons;
        UnusedFilesDeleteSheet sheet({file}, false, icons, [] {}, [] {});
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        auto *confirm = sheet.findChild<QAbstractButton *>(QStringLiteral("deleteConfirm"));
        QVERIFY(confirm);
        const double measured = drawnContrast(confirm, confirm->rect().adjusted(6, 4, -6, -4));
        QVERIFY2(measured >= 4.5, qPrintable(QString::number(measured, 'f', 2)));
    }

    void thePreviewsHintReadsAtFourAndAHalf()
    {
        test::FakeClock clock;
        PreviewServices services;
        services.clock = &clock;
        VideoPlayerBox box(services);
        box.resize(480, 270);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QLabel *hint = nullptr;
        for (QLabel *label : box.findChildren<QLabel *>())
            if (label->isVisible() && !label->text().isEmpty())
                hint = label;
        QVERIFY(hint);
        // The hint over the box's own backdrop, as the box draws both.
        const QRect area(hint->mapTo(&box, QPoint()), hint->size());
        const double measured = drawnContrast(&box, area);
        QVERIFY2(measured >= 4.5, qPrintable(QString::number(measured, 'f', 2)));
    }

    void theChosenPageReadsAtFourAndAHalf()
    {
        SegmentedTabBar bar;
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        auto *chosen = bar.findChild<QAbstractButton *>(QStringLiteral("segment_page1"));
        QVERIFY(chosen && chosen->isChecked());
        const double measured = drawnContrast(chosen, chosen->rect().adjusted(3, 3, -3, -3));
        QVERIFY2(measured >= 4.5, qPrintable(QString::number(measured, 'f', 2)));
    }

    // The ring is drawn over controls and panels of every fill.
    void theFocusRingStandsOutFromEveryFill_data()
    {
        QTest::addColumn<QColor>("fill");
        QTest::newRow("window") << QColor(30, 30, 32);
        QTest::newRow("black") << QColor(Qt::black);
        QTest::newRow("panel grey") << shellcolors::grey(0.12);
        QTest::newRow("card grey") << shellcolors::grey(0.16);
        QTest::newRow("button grey") << QColor(44, 44, 46);
        QTest::newRow("accent") << shellcolors::accent();
        QTest::newRow("accent fill") << shellcolors::accentFill();
        QTest::newRow("destructive fill") << shellcolors::destructiveFill();
    }
    void theFocusRingStandsOutFromEveryFill()
    {
        QFETCH(QColor, fill);
        const double measured = contrast(focusRingColour(), fill);
        QVERIFY2(measured >= 3.0, qPrintable(QString::number(measured, 'f', 2)));
    }
};

QTEST_MAIN(TestContrast)
#include "tst_contrast.moc"
