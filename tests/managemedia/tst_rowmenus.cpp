// The manage-media lists' rows offer what they paint as their row menu,
// reached with the keyboard alone: the arrows to the row, the Menu key, the
// item and Return. Each tab's rows name their choices and reveal buttons,
// enable them where the row takes the click, and each item does what its
// click does.

#include "ManageMediaTesting.h"

#include "core/Localizable.h"
#include "linkstatus/LinkStatusPaths.h"
#include "ui/FocusRing.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QListView>
#include <QMenu>
#include <QTest>

using namespace rc;
using namespace rc::managemedia;
using namespace rc::test;

Q_DECLARE_METATYPE(rc::RelinkMode)

namespace {

// The window on each tab's rows: the fixture's, a third place for the link
// that one test finds gone, and lost files with two candidates each (the
// second one a size that does not match) and one without any.
struct MenuRig {
    WindowRig w;
    TabFixture f;
    QString lostA, lostB;
    AutoRelinkView *view = nullptr;

    MenuRig()
    {
        w.markLoaded();
        f = tabFixture(w);
        for (const QString &path : {f.media + "/A/orig.mov", f.media + "/B/orig.mov", f.other + "/healthy.mov",
                                    f.media + "/C/healthy.mov"})
            writePattern(path, 100);
        f.healthy.allLocations.append(locationOf("Media", f.media + "/D/healthy.mov"));
        f.healthy.allLocationModes.append(CandidateMatchingMode::exactName);
        w.model().setLinkStatusEntries({f.original, f.healthy, f.offline, f.broken});
        lostA = writePattern(f.media + "/L/lost.mov", 1000);
        lostB = writePattern(f.media + "/L2/lost.mov", 9000);
        w.model().setEntriesForTesting(
            {brokenEntry("lost.mov", {candidate("Media", lostA), candidate("Media", lostB, 9000)}),
             brokenEntry("alone.mov", {})},
            {});
        view = &w.open();
        view->show();
        QVERIFY(QTest::qWaitForWindowActive(view));
    }

    QAbstractItemView *list(RelinkMode mode) const
    {
        switch (mode) {
        case RelinkMode::linkStatus: return view->linkStatusView()->list();
        case RelinkMode::externalize: return view->externalizeList();
        case RelinkMode::mediaChange: return view->mediaChangeList();
        case RelinkMode::fixBroken: return view->fixBrokenList();
        }
        return nullptr;
    }

    // The row showing the file, wherever the list keeps it.
    QModelIndex rowOf(QAbstractItemView *view, const QString &name) const
    {
        QAbstractItemModel *model = view->model();
        for (int i = 0; i < model->rowCount(); ++i) {
            const QModelIndex top = model->index(i, 0);
            if (top.data().toString() == name)
                return top;
            for (int j = 0; j < model->rowCount(top); ++j)
                if (model->index(j, 0, top).data().toString() == name)
                    return model->index(j, 0, top);
        }
        return {};
    }

    // The tab shown, its list focused as Tab leaves it, the arrows taken
    // down to the row, and its menu opened with the Menu key.
    QMenu *openMenu(RelinkMode mode, const QString &name)
    {
        w.model().setRelinkMode(mode);
        QAbstractItemView *rows = list(mode);
        rows->setFocus(Qt::TabFocusReason);
        const QModelIndex target = name == u"(section)" ? rows->model()->index(0, 0) : rowOf(rows, name);
        if (!target.isValid())
            return nullptr;
        if (!rows->currentIndex().isValid())
            QTest::keyClick(rows, Qt::Key_Home);
        for (int i = 0; i < 20 && rows->currentIndex() != target; ++i)
            QTest::keyClick(rows, Qt::Key_Down);
        if (rows->currentIndex() != target)
            return nullptr;
        QTest::keyClick(rows, Qt::Key_Menu);
        return qobject_cast<QMenu *>(QApplication::activePopupWidget());
    }
};

// The menu as a user reads it: "(x)" and "( )" before a choice, "[off]"
// after a disabled item, "--" for a line; no access-key marks.
QStringList readMenu(const QMenu &menu)
{
    QStringList read;
    for (const QAction *action : menu.actions()) {
        if (action->isSeparator()) {
            read << QStringLiteral("--");
            continue;
        }
        QString text = action->text().remove(u'&');
        if (action->isCheckable())
            text.prepend(action->isChecked() ? QStringLiteral("(x) ") : QStringLiteral("( ) "));
        if (!action->isEnabled())
            text.append(QStringLiteral(" [off]"));
        read << text;
    }
    return read;
}

// Chooses the item as the keyboard does: the item made active, then Return.
bool pressItem(QMenu &menu, const QString &name)
{
    for (QAction *action : menu.actions()) {
        if (action->text().remove(u'&') == name) {
            menu.setActiveAction(action);
            QTest::keyClick(&menu, Qt::Key_Return);
            return true;
        }
    }
    return false;
}

} // namespace

class TestRowMenus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        setLocalizationLanguage(QLocale::English);
        FocusRing::install(*qApp);
    }
    void cleanup()
    {
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    }

    // Every choice and reveal button the row paints, in its order, by name;
    // what the row shows as chosen is checked, what takes no click is off.
    void eachRowOffersWhatItPaints_data()
    {
        QTest::addColumn<RelinkMode>("mode");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("state"); // what the test changes first
        QTest::addColumn<QStringList>("menu");
        const QString keep = "Keep inside the library";
        QTest::newRow("link status") << RelinkMode::linkStatus << "healthy.mov" << ""
                                     << QStringList{"Show in the file manager"};
        QTest::newRow("link status, drive away") << RelinkMode::linkStatus << "offline.mov" << ""
                                                 << QStringList{"Show in the file manager"};
        QTest::newRow("externalize") << RelinkMode::externalize << "orig.mov" << ""
                                     << QStringList{"(x) " + keep, "( ) Media/A/orig.mov", "( ) Media/B/orig.mov", "--",
                                                    "Show Media/A/orig.mov in File Manager",
                                                    "Show Media/B/orig.mov in File Manager"};
        QTest::newRow("externalize, a copy gone") << RelinkMode::externalize << "orig.mov" << "B missing"
                                                  << QStringList{"(x) " + keep, "( ) Media/A/orig.mov",
                                                                 "( ) Media/B/orig.mov", "--",
                                                                 "Show Media/A/orig.mov in File Manager",
                                                                 "Show Media/B/orig.mov in File Manager [off]"};
        QTest::newRow("externalize, a copy of other content") << RelinkMode::externalize << "orig.mov" << "A differs"
                                                              << QStringList{"(x) " + keep, "( ) Media/A/orig.mov [off]",
                                                                             "( ) Media/B/orig.mov", "--",
                                                                             "Show Media/A/orig.mov in File Manager",
                                                                             "Show Media/B/orig.mov in File Manager"};
        QTest::newRow("media change") << RelinkMode::mediaChange << "healthy.mov" << ""
                                      << QStringList{"(x) Other/ (Current)", "( ) Media/C/", "( ) Media/D/", "--",
                                                     "Show Other/ in File Manager", "Show Media/C/ in File Manager",
                                                     "Show Media/D/ in File Manager"};
        QTest::newRow("media change, a place gone") << RelinkMode::mediaChange << "healthy.mov" << "D missing"
                                                    << QStringList{"(x) Other/ (Current)", "( ) Media/C/",
                                                                   "( ) Media/D/ [off]", "--",
                                                                   "Show Other/ in File Manager",
                                                                   "Show Media/C/ in File Manager",
                                                                   "Show Media/D/ in File Manager [off]"};
        QTest::newRow("fix broken") << RelinkMode::fixBroken << "lost.mov" << ""
                                    << QStringList{"(x) Keep broken", "( ) lost.mov → Media/L/",
                                                   "( ) lost.mov → Media/L2/", "--",
                                                   "Show lost.mov → Media/L/ in File Manager",
                                                   "Show lost.mov → Media/L2/ in File Manager"};
        QTest::newRow("fix broken, matched only") << RelinkMode::fixBroken << "lost.mov" << "matched only"
                                                  << QStringList{"(x) Keep broken", "( ) lost.mov → Media/L/", "--",
                                                                 "Show lost.mov → Media/L/ in File Manager"};
        QTest::newRow("fix broken, no candidate") << RelinkMode::fixBroken << "alone.mov" << "" << QStringList{};
        QTest::newRow("fix broken, a section's header") << RelinkMode::fixBroken << "(section)" << "" << QStringList{};
    }
    void eachRowOffersWhatItPaints()
    {
        QFETCH(RelinkMode, mode);
        QFETCH(QString, row);
        QFETCH(QString, state);
        QFETCH(QStringList, menu);
        MenuRig rig;
        QHash<QString, bool> existence;
        if (state == u"B missing")
            existence.insert(normalizedLocationPath(rig.f.media + "/B/orig.mov"), false);
        if (state == u"D missing")
            existence.insert(normalizedLocationPath(rig.f.media + "/D/healthy.mov"), false);
        if (!existence.isEmpty())
            rig.w.model().publish(&AutoRelinkViewState::locationExistenceMap, existence,
                                  AutoRelinkField::locationExistenceMap);
        if (state == u"A differs")
            rig.w.model().publish(&AutoRelinkViewState::contentDifferingPaths,
                                  QSet<QString>{normalizedLocationPath(rig.f.media + "/A/orig.mov")},
                                  AutoRelinkField::contentDifferingPaths);
        if (state == u"matched only")
            rig.w.model().setFixBrokenMatchedOnly(true);
        QMenu *shown = rig.openMenu(mode, row);
        if (menu.isEmpty()) {
            QVERIFY(!shown);
            return;
        }
        QVERIFY(shown);
        QCOMPARE(readMenu(*shown), menu);
        QCOMPARE(shown->accessibleName(), row);
    }

    // Each item does what the click on its part of the row does; choosing
    // the place already chosen keeps it (the menu has "Keep inside" for
    // turning it off).
    void eachItemDoesWhatItsClickDoes_data()
    {
        QTest::addColumn<RelinkMode>("mode");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("first"); // an item pressed before, or empty
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("chosen"); // the row's choice after; -2: not a choice
        QTest::addColumn<QString>("revealed"); // relative to the media volume; empty: none
        QTest::newRow("link status: show") << RelinkMode::linkStatus << "healthy.mov" << ""
                                           << "Show in the file manager" << -2 << "other:/healthy.mov";
        QTest::newRow("externalize: a copy") << RelinkMode::externalize << "orig.mov" << "" << "Media/B/orig.mov" << 1
                                             << "";
        QTest::newRow("externalize: inside again") << RelinkMode::externalize << "orig.mov" << "Media/A/orig.mov"
                                                   << "Keep inside the library" << -1 << "";
        QTest::newRow("externalize: the chosen copy stays")
            << RelinkMode::externalize << "orig.mov" << "Media/A/orig.mov" << "Media/A/orig.mov" << 0 << "";
        QTest::newRow("externalize: show a copy") << RelinkMode::externalize << "orig.mov" << ""
                                                  << "Show Media/B/orig.mov in File Manager" << -2 << "/B/orig.mov";
        QTest::newRow("media change: another place") << RelinkMode::mediaChange << "healthy.mov" << ""
                                                     << "Media/C/" << 1 << "";
        QTest::newRow("media change: back to the current")
            << RelinkMode::mediaChange << "healthy.mov" << "Media/D/" << "Other/ (Current)" << 0 << "";
        QTest::newRow("media change: show a place") << RelinkMode::mediaChange << "healthy.mov" << ""
                                                    << "Show Media/C/ in File Manager" << -2 << "/C/healthy.mov";
        QTest::newRow("fix broken: a candidate") << RelinkMode::fixBroken << "lost.mov" << ""
                                                 << "lost.mov → Media/L2/" << 1 << "";
        QTest::newRow("fix broken: keep broken again") << RelinkMode::fixBroken << "lost.mov" << "lost.mov → Media/L/"
                                                       << "Keep broken" << -1 << "";
        QTest::newRow("fix broken: show a candidate") << RelinkMode::fixBroken << "lost.mov" << ""
                                                      << "Show lost.mov → Media/L/ in File Manager" << -2
                                                      << "/L/lost.mov";
    }
    void eachItemDoesWhatItsClickDoes()
    {
        QFETCH(RelinkMode, mode);
        QFETCH(QString, row);
        QFETCH(QString, first);
        QFETCH(QString, item);
        QFETCH(int, chosen);
        QFETCH(QString, revealed);
        MenuRig rig;
        const auto choice = [&]() -> int {
            if (mode == RelinkMode::fixBroken) {
                for (const RelinkEntry &entry : rig.w.state().entries)
                    if (entry.brokenFile.name == row)
                        return entry.selectedAlternativeIndex.value_or(-1);
                return -3;
            }
            for (const LinkStatusEntry &entry : rig.w.state().linkStatusEntries)
                if (entry.file.name == row)
                    return entry.selectedLocationIndex;
            return -3;
        };
        const auto press = [&](const QString &name) {
            QMenu *menu = rig.openMenu(mode, row);
            QVERIFY(menu);
            QVERIFY2(pressItem(*menu, name), qPrintable(readMenu(*menu).join(u", ")));
            // The item runs once the menu has gone.
            QVERIFY(QTest::qWaitFor([&] { return !QApplication::activePopupWidget(); }, 2000));
            QCoreApplication::processEvents();
        };
        if (!first.isEmpty())
            press(first);
        const int before = choice();
        QSignalSpy ended(rig.view, &AutoRelinkView::revealOrReportFinished);
        press(item);
        if (chosen == -2) {
            QCOMPARE(choice(), before);
        } else {
            QCOMPARE(choice(), chosen);
        }
        if (revealed.isEmpty()) {
            QVERIFY(rig.w.files.revealed.isEmpty());
            return;
        }
        const QString path = revealed.startsWith(u"other:") ? rig.f.other + revealed.mid(6) : rig.f.media + revealed;
        // A place's reveal checks the file on a worker first.
        QVERIFY(QTest::qWaitFor([&] { return !rig.w.files.revealed.isEmpty(); }, 5000));
        QCOMPARE(rig.w.files.revealed, QList<QStringList>{{path}});
        QVERIFY(rig.w.alerts.shown.isEmpty());
    }
};

QTEST_MAIN(TestRowMenus)
#include "tst_rowmenus.moc"
