#include "ui/DraggableDivider.h"

#include <QApplication>
#include <QMouseEvent>
#include <QtTest>

using namespace rc;

namespace {

class RatioHolder : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double ratio READ ratio WRITE setRatio NOTIFY ratioChanged)

public:
    double ratio() const { return m_ratio; }
    void setRatio(double ratio)
    {
        if (ratio == m_ratio)
            return;
        m_ratio = ratio;
        ++writes;
        emit ratioChanged(ratio);
    }
    int writes = 0;

signals:
    void ratioChanged(double);

private:
    double m_ratio = 0;
};

void send(QWidget &widget, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, widget.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

const DividerLimits kHorizontal{0.2, 0.8, 0.5, 12};

} // namespace

class TestDividers : public QObject
{
    Q_OBJECT

private slots:
    void dragArithmetic_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("translation");
        QTest::addColumn<double>("total");
        QTest::addColumn<bool>("horizontal");
        QTest::addColumn<double>("expected");
        QTest::newRow("60 down stays outside the snap") << 0.3 << 60.0 << 400.0 << true << 0.45;
        QTest::newRow("76 down snaps to 0.5") << 0.3 << 76.0 << 400.0 << true << 0.5;
        QTest::newRow("from below the snap, 11 points away") << 0.3 << 69.0 << 400.0 << true << 0.5;
        QTest::newRow("from above the snap, 13 points away") << 0.7 << -67.0 << 400.0 << true << 0.5325;
        QTest::newRow("400 down clamps to 0.8") << 0.3 << 400.0 << 400.0 << true << 0.8;
        QTest::newRow("far up clamps to 0.2") << 0.3 << -400.0 << 400.0 << true << 0.2;
        QTest::newRow("vertical 90 left") << 0.5 << -90.0 << 900.0 << false << 0.4;
        QTest::newRow("vertical 151 left clamps to a third") << 0.5 << -151.0 << 900.0 << false << 1.0 / 3;
        QTest::newRow("no length to divide leaves the start") << 0.3 << 60.0 << 0.0 << true << 0.3;
    }
    void dragArithmetic()
    {
        QFETCH(double, start);
        QFETCH(double, translation);
        QFETCH(double, total);
        QFETCH(bool, horizontal);
        QFETCH(double, expected);
        const DividerLimits limits = horizontal ? kHorizontal : DividerLimits{1.0 / 3, 2.0 / 3, std::nullopt, 0};
        QVERIFY(qAbs(draggedRatio(start, translation, total, limits) - expected) < 1e-9);
    }

    void doubleClickReset_data()
    {
        QTest::addColumn<std::optional<double>>("snap");
        QTest::addColumn<double>("expected");
        QTest::newRow("snap 0.9 clamps to 0.8") << std::optional<double>(0.9) << 0.8;
        QTest::newRow("snap 0.5") << std::optional<double>(0.5) << 0.5;
        QTest::newRow("no snap does nothing") << std::optional<double>() << 0.3;
    }
    void doubleClickReset()
    {
        QFETCH(std::optional<double>, snap);
        RatioHolder holder;
        holder.setRatio(0.3);
        HorizontalDraggableDivider divider({&holder, "ratio"}, DividerLimits{0.2, 0.8, snap, 12});
        divider.resize(200, 6);
        QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(5, 3), QPointF(5, 3), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&divider, &click);
        QTEST(holder.ratio(), "expected");
        QCOMPARE(divider.dragStartRatio(), holder.ratio());
    }

    // Every move writes the binding, which echoes back as a change: the
    // start must stay where the drag began.
    void twentyMovesDoNotRunAway()
    {
        RatioHolder holder;
        holder.setRatio(0.3);
        HorizontalDraggableDivider divider({&holder, "ratio"}, DividerLimits{0.0, 1.0, std::nullopt, 0});
        divider.setTotalLength(1000);
        divider.resize(200, 6);
        send(divider, QEvent::MouseButtonPress, {50, 3}, Qt::LeftButton);
        for (int i = 1; i <= 20; ++i)
            send(divider, QEvent::MouseMove, {50, 3.0 + 10 + i}, Qt::LeftButton);
        QVERIFY(qAbs(holder.ratio() - (0.3 + 30.0 / 1000)) < 1e-9);
        send(divider, QEvent::MouseButtonRelease, {50, 33}, Qt::NoButton);
        QVERIFY(qAbs(divider.dragStartRatio() - 0.33) < 1e-9);
        holder.setRatio(0.6); // a reset from outside starts the next drag
        QCOMPARE(divider.dragStartRatio(), 0.6);
    }

    void shortDragDoesNothing()
    {
        RatioHolder holder;
        holder.setRatio(0.5);
        VerticalDraggableDivider divider({&holder, "ratio"}, 0.0, 1.0);
        divider.setTotalLength(900);
        divider.resize(6, 200);
        send(divider, QEvent::MouseButtonPress, {3, 50}, Qt::LeftButton);
        send(divider, QEvent::MouseMove, {3 + 9, 50}, Qt::LeftButton);
        send(divider, QEvent::MouseButtonRelease, {3 + 9, 50}, Qt::NoButton);
        QCOMPARE(holder.writes, 1);
        QCOMPARE(holder.ratio(), 0.5);
        send(divider, QEvent::MouseButtonPress, {3, 50}, Qt::LeftButton);
        send(divider, QEvent::MouseMove, {3 + 10, 50}, Qt::LeftButton);
        QVERIFY(qAbs(holder.ratio() - (0.5 + 10.0 / 900)) < 1e-9);
    }

    void cursorPushedAndPoppedOnce()
    {
        RatioHolder holder;
        {
            VerticalDraggableDivider divider({&holder, "ratio"}, 0.0, 1.0);
            QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
            QApplication::sendEvent(&divider, &enter);
            QApplication::sendEvent(&divider, &enter);
            QVERIFY(QGuiApplication::overrideCursor());
            QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::SizeHorCursor);
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(&divider, &leave);
            QVERIFY(!QGuiApplication::overrideCursor());
            QApplication::sendEvent(&divider, &leave);
            QApplication::sendEvent(&divider, &enter);
        } // destroyed while hovered: its cursor goes with it
        QVERIFY(!QGuiApplication::overrideCursor());
    }
};

QTEST_MAIN(TestDividers)
#include "tst_dividers.moc"
