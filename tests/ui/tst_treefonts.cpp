// A subtree built apart from its window (a page's screen, a scroll area's
// content) and then put into it takes the window's text size: the fonts its
// scale followers chose, its relative fonts, and a style-sheet widget's
// font, which Qt resolves to the application's, at each of the three sizes,
// and they follow the window again when its size changes afterwards.

#include "appservices/UITextSize.h"
#include "ui/ScaleFollower.h"
#include "ui/ScaledFont.h"
#include "ui/UITextSizeScaling.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtTest>

using namespace rc;

class TestTreeFonts : public QObject
{
    Q_OBJECT

private slots:
    void builtApartThenInserted_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("then");
        QTest::newRow("small, then large") << int(UITextSize::small) << int(UITextSize::large);
        QTest::newRow("medium, then small") << int(UITextSize::medium) << int(UITextSize::small);
        QTest::newRow("large, then small") << int(UITextSize::large) << int(UITextSize::small);
        QTest::newRow("large, then medium") << int(UITextSize::large) << int(UITextSize::medium);
    }
    void builtApartThenInserted()
    {
        QFETCH(int, size);
        QFETCH(int, then);
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        applyUITextSize(&window, UITextSize(size));

        // Built with no parent, as a page's screen is.
        auto *screen = new QWidget;
        auto *inner = new QVBoxLayout(screen);
        auto *followed = new QLabel(QStringLiteral("Render Files"), screen);
        new ScaleFollower(followed, [followed] { followed->setFont(scaledFont(followed, TextStyle::caption)); });
        auto *relative = new QLabel(QStringLiteral("Summary"), screen);
        setRelativeFont(relative, 0.8);
        auto *scroll = new QScrollArea(screen);
        scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
        auto *content = new QWidget;
        auto *plain = new QLabel(QStringLiteral("Files"), content);
        (new QVBoxLayout(content))->addWidget(plain);
        scroll->setWidgetResizable(true); // as the panels have it
        scroll->setWidget(content);
        for (QWidget *w : {static_cast<QWidget *>(followed), static_cast<QWidget *>(relative),
                           static_cast<QWidget *>(scroll)})
            inner->addWidget(w);
        column->addWidget(screen);
        refreshTreeFonts(screen);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

        const auto followsTheWindow = [&](UITextSize chosen) {
            const double body = window.font().pointSizeF();
            QVERIFY(qAbs(body - QApplication::font().pointSizeF() * uiFontScale(chosen)) < 0.05);
            QVERIFY2(qAbs(followed->font().pointSizeF() - scaledFont(&window, TextStyle::caption).pointSizeF()) < 0.05,
                     qPrintable(QString::number(followed->font().pointSizeF())));
            QVERIFY(qAbs(relative->font().pointSizeF() - body * 0.8) < 0.05);
            QVERIFY2(qAbs(plain->font().pointSizeF() - body) < 0.05,
                     qPrintable(QString::number(plain->font().pointSizeF())));
            // Not clipped: each text's drawn bounds fit its label.
            for (QLabel *label : {followed, relative, plain}) {
                const QFontMetrics metrics(label->font());
                QVERIFY2(metrics.horizontalAdvance(label->text()) <= label->contentsRect().width()
                             && metrics.height() <= label->contentsRect().height(),
                         qPrintable(label->text()));
            }
        };
        followsTheWindow(UITextSize(size));
        if (QTest::currentTestFailed())
            return;
        applyUITextSize(&window, UITextSize(then));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        followsTheWindow(UITextSize(then));
    }
};

QTEST_MAIN(TestTreeFonts)
#include "tst_treefonts.moc"
