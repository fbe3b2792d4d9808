#include "ui/DeferredIconEngine.h"

#include <QPainter>
#include <QtTest>

using namespace rc;

namespace {

// Two sizes of a drawn square, as an icon of two pixmaps.
QIcon twoSizes()
{
    QIcon icon;
    for (int side : {16, 32}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(230, 230, 232), side / 8.0));
        painter.drawEllipse(QRectF(2, 2, side - 4, side - 4));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

// A deferred icon is made once, when first asked for a picture or a size,
// never before; what it gives then is the made icon's in every size, mode
// and device pixel ratio.
class TestDeferredIcon : public QObject
{
    Q_OBJECT

private slots:
    void itIsMadeOnceWhenFirstAsked()
    {
        int made = 0;
        const QIcon icon = deferredIcon([&made] {
            ++made;
            return twoSizes();
        });
        const QIcon copy = icon;
        QVERIFY(!icon.isNull());
        QCOMPARE(made, 0);
        QVERIFY(!copy.pixmap(16).isNull());
        QVERIFY(!icon.pixmap(32).isNull());
        QCOMPARE(made, 1);
    }

    void itGivesTheMadeIconsPictures_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QIcon::Mode>("mode");
        QTest::newRow("the small size") << QSize(16, 16) << 1.0 << QIcon::Normal;
        QTest::newRow("the large size") << QSize(32, 32) << 1.0 << QIcon::Normal;
        QTest::newRow("between the two") << QSize(24, 24) << 1.0 << QIcon::Normal;
        QTest::newRow("below both") << QSize(8, 8) << 1.0 << QIcon::Normal;
        QTest::newRow("disabled") << QSize(16, 16) << 1.0 << QIcon::Disabled;
        QTest::newRow("twice the pixels") << QSize(16, 16) << 2.0 << QIcon::Normal;
        QTest::newRow("one and a half") << QSize(16, 16) << 1.5 << QIcon::Active;
    }
    void itGivesTheMadeIconsPictures()
    {
        QFETCH(QSize, size);
        QFETCH(double, ratio);
        QFETCH(QIcon::Mode, mode);
        const QIcon eager = twoSizes();
        const QIcon deferred = deferredIcon(twoSizes);
        const QPixmap expected = eager.pixmap(size, ratio, mode);
        const QPixmap shown = deferred.pixmap(size, ratio, mode);
        QCOMPARE(shown.size(), expected.size());
        QCOMPARE(shown.devicePixelRatio(), expected.devicePixelRatio());
        QCOMPARE(shown.toImage(), expected.toImage());
        QCOMPARE(deferred.actualSize(size, mode), eager.actualSize(size, mode));
        QCOMPARE(deferred.availableSizes(mode), eager.availableSizes(mode));
    }
};

QTEST_MAIN(TestDeferredIcon)
#include "tst_deferredicon.moc"
