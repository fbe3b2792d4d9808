#include "appservices/UITextSize.h"
#include "ui/UITextSizeScaling.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QtTest>

using namespace rc;

class TestTextSizeScaling : public QObject
{
    Q_OBJECT

private slots:
    void eachSizeScalesByItsPointSizeOver13_data()
    {
        QTest::addColumn<UITextSize>("size");
        QTest::addColumn<int>("points");
        QTest::addColumn<double>("tenPointLength");
        QTest::newRow("small") << UITextSize::small << 13 << 10.0;
        QTest::newRow("medium") << UITextSize::medium << 16 << 12.3077;
        QTest::newRow("large") << UITextSize::large << 18 << 13.8462;
    }

    void eachSizeScalesByItsPointSizeOver13()
    {
        QFETCH(UITextSize, size);
        QFETCH(int, points);
        QFETCH(double, tenPointLength);
        QCOMPARE(basePointSize(size), points);
        QVERIFY(qAbs(10 * uiFontScale(size) - tenPointLength) < 1e-4);
    }

    void theSmallScaleIsExactlyOne() { QVERIFY(uiFontScale(UITextSize::small) == 1.0); }

    // A hosted window: the scale and the font reach every widget in it, a
    // change rescales it in place, and a window it opens starts unscaled.
    void aHostedWindowFollowsTheTextSize()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *label = new QLabel(QStringLiteral("Libraries"));
        layout->addWidget(label);
        window.show();
        const QFont body = QApplication::font();
        const int smallHeight = label->sizeHint().height();
        QCOMPARE(uiFontScaleOf(label), 1.0);

        applyUITextSize(&window, UITextSize::large);
        QCOMPARE(uiFontScaleOf(label), 18.0 / 13.0);
        QVERIFY(qAbs(label->font().pointSizeF() - body.pointSizeF() * 18.0 / 13.0) < 0.01);
        QCOMPARE(label->font().family(), body.family());
        QVERIFY(label->sizeHint().height() > smallHeight);
        const QImage large = window.grab().toImage();

        QWidget popup(&window, Qt::Window);
        auto *popupLabel = new QLabel(QStringLiteral("Sort"), &popup);
        QCOMPARE(uiFontScaleOf(popupLabel), 1.0);
        QCOMPARE(popupLabel->font(), body);

        applyUITextSize(&window, UITextSize::medium);
        QCOMPARE(uiFontScaleOf(label), 16.0 / 13.0);
        QVERIFY(qAbs(label->font().pointSizeF() - body.pointSizeF() * 16.0 / 13.0) < 0.01);

        applyUITextSize(&window, UITextSize::small);
        QCOMPARE(uiFontScaleOf(label), 1.0);
        QCOMPARE(label->font(), body);
        QCOMPARE(label->sizeHint().height(), smallHeight);
        QVERIFY(window.grab().toImage() != large);
    }
};

QTEST_MAIN(TestTextSizeScaling)
#include "tst_textsizescaling.moc"
