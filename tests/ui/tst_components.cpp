#include "appservices/AppPreferences.h"
#include "appservices/UserDefaults.h"
#include "core/Localizable.h"
#include "support/TestEnvironment.h"
#include "ui/ClickToFocusTextField.h"
#include "ui/LibraryLabels.h"
#include "ui/MediaBadges.h"
#include "ui/SectionHeaderView.h"
#include "ui/SortPopover.h"
#include "ui/UITextSizeScaling.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace rc;

namespace {

// A window with a button, the field and another button, focus rules on.
struct FocusWindow {
    QWidget window;
    QPushButton *first = new QPushButton("first", &window);
    ClickToFocusTextField *field = new ClickToFocusTextField("Search", &window);
    QPushButton *last = new QPushButton("last", &window);
    QLabel *empty = new QLabel(&window);

    FocusWindow()
    {
        auto *column = new QVBoxLayout(&window);
        column->addWidget(first);
        column->addWidget(field);
        column->addWidget(last);
        column->addWidget(empty);
        empty->setMinimumHeight(30);
        new ClickToDismissWindow(&window);
        window.show();
        QApplication::setActiveWindow(&window);
    }
    void clickField() { QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(5, field->height() / 2)); }
};

} // namespace

class TestComponents : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setLocalizationLanguage(QLocale::English); }

    // A window never opens with the caret in the field, but Tab reaches it
    // as any control, and goes on from it.
    void windowOpensWithoutCaretAndTabReachesTheField()
    {
        FocusWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        QVERIFY(!w.field->hasFocus());
        w.first->setFocus();
        QTest::keyClick(&w.window, Qt::Key_Tab);
        QVERIFY(w.field->hasFocus());
        QTest::keyClick(w.field, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w.last);
    }

    // Even as the window's first control the field is not where the
    // window puts the keyboard when it opens.
    void aFieldFirstInTheWindowIsNotItsFirstFocus()
    {
        QWidget window;
        auto *field = new ClickToFocusTextField(QStringLiteral("Search"), &window);
        auto *button = new QPushButton(QStringLiteral("after"), &window);
        auto *column = new QVBoxLayout(&window);
        column->addWidget(field);
        column->addWidget(button);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_COMPARE(QApplication::focusWidget(), button);
        QVERIFY(!field->hasFocus());
    }

    void oneClickEntersAndReturnEnds()
    {
        FocusWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        w.clickField();
        QVERIFY(w.field->hasFocus());
        QSignalSpy edits(w.field, &QLineEdit::textEdited);
        QTest::keyClicks(w.field, "abc");
        QCOMPARE(edits.size(), 3);
        QTest::keyClick(w.field, Qt::Key_Return);
        QVERIFY(!w.field->hasFocus());
        QCOMPARE(w.field->text(), QStringLiteral("abc"));
    }

    void pressOutsideEndsEditing_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("onButton");
        QTest::addColumn<bool>("ends");
        QTest::newRow("left on a button ends and still clicks") << int(Qt::LeftButton) << true << true;
        QTest::newRow("right on empty space ends") << int(Qt::RightButton) << false << true;
        QTest::newRow("middle does not end") << int(Qt::MiddleButton) << false << false;
    }
    void pressOutsideEndsEditing()
    {
        QFETCH(int, button);
        QFETCH(bool, onButton);
        QFETCH(bool, ends);
        FocusWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        w.clickField();
        QVERIFY(w.field->hasFocus());
        QSignalSpy clicks(w.last, &QPushButton::clicked);
        QWidget *target = onButton ? static_cast<QWidget *>(w.last) : w.empty;
        QTest::mouseClick(target, Qt::MouseButton(button), {}, target->rect().center());
        QCOMPARE(!w.field->hasFocus(), ends);
        if (onButton)
            QCOMPARE(clicks.size(), 1);
        // A click inside the field itself leaves the editing alone.
        if (!ends) {
            w.clickField();
            QVERIFY(w.field->hasFocus());
        }
    }

    void boundTextWritesOnlyADifferentText()
    {
        ClickToFocusTextField field("x");
        field.setText("abcd");
        field.setCursorPosition(2);
        field.setBoundText("abcd");
        QCOMPARE(field.cursorPosition(), 2);
        field.setBoundText("other");
        QCOMPARE(field.text(), QStringLiteral("other"));
    }

    void pathLabelPrefix_data()
    {
        QTest::addColumn<QString>("library");
        QTest::addColumn<int>("depth"); // -1: none
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("name");
        QTest::newRow("depth 2") << "/Media/Projects/2024/Show.fcpbundle" << 2 << "Projects/2024" << "Show";
        QTest::newRow("whole location, volume first") << "/Media/Projects/2024/Show.fcpbundle" << -1
                                                      << "Media/Projects/2024" << "Show";
        QTest::newRow("at the volume's root") << "/Media/Show.fcpbundle" << 2 << "Media" << "Show";
        QTest::newRow("depth 0") << "/Media/Projects/Show.fcpbundle" << 0 << "" << "Show";
        QTest::newRow("a sibling sharing a prefix") << "/Media 2/Projects/Show 2.fcpbundle" << 1 << "Projects"
                                                    << "Show 2";
    }
    void pathLabelPrefix()
    {
        QFETCH(QString, library);
        QFETCH(int, depth);
        test::TestEnvironment env;
        const QString volume = library.section('/', 1, 1);
        env.makeVolume(volume);
        const QString path = env.volumesFolder() + library;
        const std::optional<int> parentDepth = depth < 0 ? std::nullopt : std::optional<int>(depth);
        QTEST(libraryPathPrefix(path, parentDepth), "prefix");
        QTEST(libraryDisplayName(path), "name");
    }

    void pathLabelWithoutLibrary()
    {
        QCOMPARE(libraryPathPrefix(std::nullopt, 2), QString());
        QCOMPARE(libraryDisplayName(std::nullopt), QString());
    }

    void sortMenuWritesOnlyItsScope()
    {
        test::TestEnvironment env;
        UserDefaults settings(env.configHome() + "/prefs.ini");
        AppPreferences preferences(settings);
        LibrarySortMenu menu(LibrarySortMenu::Scope::mediaFolder, preferences);
        QVERIFY(menu.fieldAction(LibrarySortField::name)->isChecked());
        menu.show();
        QTest::mouseClick(&menu, Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowExposed(menu.popover()));
        QAction *created = menu.fieldAction(LibrarySortField::creationDate);
        QTest::mouseClick(menu.popover()->rowFor(created), Qt::LeftButton);
        QCOMPARE(preferences.mediaFolderSortField(), LibrarySortField::creationDate);
        QCOMPARE(preferences.librarySortField(), LibrarySortField::name);
        QCOMPARE(preferences.mediaFileSortField(), LibrarySortField::name);
        QCOMPARE(preferences.mediaFolderSortDirection(), LibrarySortDirection::ascending);
        QVERIFY(menu.popover()->isVisible()); // stays open for the order
        QVERIFY(created->isChecked());
        QVERIFY(!menu.fieldAction(LibrarySortField::name)->isChecked());
        preferences.setMediaFolderSortDirection(LibrarySortDirection::descending); // from elsewhere
        QVERIFY(menu.orderAction(LibrarySortDirection::descending)->isChecked());
    }

    void sortPopoverHasTwoColumnsAndItsPadding_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("scope");
        QTest::newRow("small, libraries") << int(UITextSize::small) << int(LibrarySortMenu::Scope::library);
        QTest::newRow("medium, folders") << int(UITextSize::medium) << int(LibrarySortMenu::Scope::mediaFolder);
        QTest::newRow("large, files") << int(UITextSize::large) << int(LibrarySortMenu::Scope::mediaFile);
    }

    // The fields and the order stand side by side with a divider between
    // them, 14 points (scaled) inside the popover's edge, which opens below
    // the button instead of over it; every option's text fits its row.
    void sortPopoverHasTwoColumnsAndItsPadding()
    {
        QFETCH(int, size);
        QFETCH(int, scope);
        test::TestEnvironment env;
        UserDefaults settings(env.configHome() + "/prefs.ini");
        AppPreferences preferences(settings);
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *menu = new LibrarySortMenu(LibrarySortMenu::Scope(scope), preferences, &window);
        column->addWidget(menu);
        applyUITextSize(&window, UITextSize(size));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::mouseClick(menu, Qt::LeftButton);
        SortPopover *popover = menu->popover();
        QVERIFY(QTest::qWaitForWindowExposed(popover));
        const double scale = uiFontScaleOf(popover);
        QCOMPARE(scale, size == int(UITextSize::small) ? 1.0 : size == int(UITextSize::medium) ? 16.0 / 13 : 18.0 / 13);

        const QRect fields = popover->fieldColumn()->geometry();
        const QRect divider = popover->divider()->geometry();
        const QRect orders = popover->orderColumn()->geometry();
        QVERIFY2(fields.right() < divider.left() && divider.right() < orders.left(), "side by side, divider between");
        QCOMPARE(fields.top(), orders.top());
        QVERIFY(divider.height() >= fields.height() / 2);
        const int pad = qRound(14 * scale);
        QCOMPARE(fields.left(), pad);
        QCOMPARE(fields.top(), pad);
        QCOMPARE(popover->width() - 1 - orders.right(), pad);
        QVERIFY(popover->height() - 1 - std::max(fields.bottom(), orders.bottom()) >= pad);
        QVERIFY(popover->mapToGlobal(QPoint(0, 0)).y() >= menu->mapToGlobal(QPoint(0, menu->height())).y());

        const QList<QAction *> options = {menu->fieldAction(LibrarySortField::name),
                                          menu->fieldAction(LibrarySortField::creationDate),
                                          menu->fieldAction(LibrarySortField::modificationDate),
                                          menu->orderAction(LibrarySortDirection::ascending),
                                          menu->orderAction(LibrarySortDirection::descending)};
        for (QAction *option : options) {
            QAbstractButton *row = popover->rowFor(option);
            QVERIFY(row);
            QVERIFY(row->font().pointSizeF() > 0);
            const int textWidth = QFontMetrics(row->font()).horizontalAdvance(option->text());
            QVERIFY2(textWidth + row->iconSize().width() <= row->width(), qPrintable(option->text()));
            QVERIFY(QFontMetrics(row->font()).height() <= row->height());
        }
    }

    void countBadgeShowsOnlyCounts_data()
    {
        QTest::addColumn<int>("video");
        QTest::addColumn<int>("audio");
        QTest::addColumn<int>("image");
        QTest::addColumn<bool>("empty");
        QTest::newRow("audio only") << 0 << 3 << 0 << false;
        QTest::newRow("nothing") << 0 << 0 << 0 << true;
        QTest::newRow("negative counts show nothing") << -1 << 0 << -2 << true;
    }
    void countBadgeShowsOnlyCounts()
    {
        QFETCH(int, video);
        QFETCH(int, audio);
        QFETCH(int, image);
        QFETCH(bool, empty);
        const QSizeF all = countBadgeSize(video, audio, image, TextStyle::caption, 6, 1);
        QCOMPARE(all.isEmpty() || all.width() == 0, empty);
        if (!empty) // one label, no spacing around it
            QCOMPARE(all.width(), countBadgeSize(0, 3, 0, TextStyle::caption, 50, 1).width());
    }

    void sectionHeaderIconChoiceAndPaddings()
    {
        QWidget root;
        auto *custom = new QLabel("custom");
        SectionHeaderView header({"page_1", QStringLiteral("folder.fill"), custom, nullptr, Qt::white, true, 9}, &root);
        QVERIFY(!header.symbolLabel()); // the custom icon wins
        QCOMPARE(header.titleLabel()->text(), localized("page_1"));
        applyUITextSize(&root, UITextSize::large);
        QCOMPARE(header.bar()->layout()->contentsMargins(), QMargins(17, 14, 17, 14));
        QCOMPARE(header.bar()->minimumHeight(), qRound(44 * 18.0 / 13));
        QCOMPARE(header.divider()->layout()->contentsMargins().left(), 9); // the inset never scales
        SectionHeaderView plain({"page_2", std::nullopt, nullptr, nullptr, Qt::white, false, 0});
        QVERIFY(!plain.divider());
        QVERIFY(!plain.symbolLabel());
    }
};

QTEST_MAIN(TestComponents)
#include "tst_components.moc"
