// A window opens where and as large as it was when it last closed; without
// a stored place it opens over its owner, inside the screen; and a row of
// two columns stacks them when it is too narrow for both.

#include "appservices/UserDefaults.h"
#include "ui/StackingRow.h"
#include "ui/WindowGeometry.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

using namespace rc;

namespace {

// A column that would like 150 pixels and can be pressed to 10, as a
// column of texts can (cutting them).
class Column final : public QWidget
{
public:
    using QWidget::QWidget;
    QSize sizeHint() const override { return {150, 40}; }
    QSize minimumSizeHint() const override { return {10, 40}; }
};

} // namespace

class TestWindowGeometry : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString settingsPath() const { return m_dir.filePath(QStringLiteral("settings.json")); }
    QRect available() const { return QGuiApplication::primaryScreen()->availableGeometry(); }

private slots:
    void cleanup() { QFile::remove(settingsPath()); }

    // What the user made of the window comes back at the next start, the
    // stored text surviving the settings file's round trip.
    void aWindowComesBackAsItWasClosed_data()
    {
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<bool>("maximized");
        QTest::newRow("moved and resized") << QRect(40, 60, 700, 500) << false;
        QTest::newRow("smaller, elsewhere") << QRect(300, 200, 420, 300) << false;
        QTest::newRow("maximized") << QRect(40, 60, 700, 500) << true;
    }
    void aWindowComesBackAsItWasClosed()
    {
        QFETCH(QRect, geometry);
        QFETCH(bool, maximized);
        {
            UserDefaults settings(settingsPath());
            QWidget window;
            new WindowGeometryKeeper(window, settings, QStringLiteral("windowGeometry.test"));
            window.setGeometry(geometry);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            if (maximized) {
                window.showMaximized();
                QTRY_VERIFY(window.isMaximized());
            }
            window.close();
            QVERIFY(settings.sync());
        }
        UserDefaults settings(settingsPath());
        QVERIFY(settings.contains(QStringLiteral("windowGeometry.test")));
        QWidget again;
        const auto *keeper = new WindowGeometryKeeper(again, settings, QStringLiteral("windowGeometry.test"));
        QVERIFY(keeper->restored());
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QCOMPARE(again.isMaximized(), maximized);
        if (!maximized)
            QCOMPARE(again.geometry(), geometry);
    }

    // A window never stored opens over its owner, centred on it and inside
    // the screen; a stored text that is not a geometry counts as none.
    void aWindowWithoutAPlaceOpensOverItsOwner_data()
    {
        QTest::addColumn<QRect>("owner");
        QTest::addColumn<QString>("stored");
        QTest::newRow("owner in the middle") << QRect(200, 150, 800, 600) << QString();
        QTest::newRow("owner at the screen's left edge") << QRect(0, 100, 300, 300) << QString();
        QTest::newRow("damaged entry") << QRect(200, 150, 800, 600) << QStringLiteral("not a geometry");
    }
    void aWindowWithoutAPlaceOpensOverItsOwner()
    {
        QFETCH(QRect, owner);
        QFETCH(QString, stored);
        UserDefaults settings(settingsPath());
        if (!stored.isEmpty())
            settings.setValue(QStringLiteral("windowGeometry.dialog"), stored);
        QWidget main;
        main.setGeometry(owner);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QWidget dialog;
        dialog.resize(400, 240);
        const auto *keeper = new WindowGeometryKeeper(dialog, settings, QStringLiteral("windowGeometry.dialog"), &main);
        QVERIFY(!keeper->restored());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Centred on the owner (within the frame the window manager adds
        // once it is shown), or pushed inside the screen.
        QRect expected(QPoint(), dialog.frameGeometry().size());
        expected.moveCenter(main.frameGeometry().center());
        if (expected.left() < available().left())
            expected.moveLeft(available().left());
        const QPoint off = dialog.frameGeometry().topLeft() - expected.topLeft();
        QVERIFY2(qAbs(off.x()) <= 4 && qAbs(off.y()) <= 4,
                 qPrintable(QStringLiteral("%1, %2 off").arg(off.x()).arg(off.y())));
        QVERIFY(available().contains(dialog.frameGeometry()));
    }

    void aRowStacksItsColumnsWhenTooNarrow_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("stacked");
        QTest::newRow("room for both") << 400 << false;
        QTest::newRow("exactly room for both") << 310 << false;
        QTest::newRow("a pixel short") << 309 << true;
        QTest::newRow("narrow") << 200 << true;
    }
    void aRowStacksItsColumnsWhenTooNarrow()
    {
        QFETCH(int, width);
        QFETCH(bool, stacked);
        // The row inside a panel that gives it its width, as the
        // information panel's scroll area does.
        QWidget panel;
        panel.resize(700, 300);
        auto *row = new QWidget(&panel);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        layout->addWidget(new Column(row));
        layout->addWidget(new Column(row));
        auto *stacking = new StackingRow(*row, *layout);
        QCOMPARE(stacking->sideBySideWidth(), 310);
        row->setGeometry(0, 0, width, 200);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QCOMPARE(stacking->isStacked(), stacked);
        // And back when the room comes back.
        row->setGeometry(0, 0, 600, 200);
        QTRY_VERIFY(!stacking->isStacked());
    }
};

QTEST_MAIN(TestWindowGeometry)
#include "tst_windowgeometry.moc"
