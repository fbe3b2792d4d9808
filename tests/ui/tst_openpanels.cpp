#include "ui/OpenPanels.h"
#include "support/FakeClock.h"

#include <QAbstractProxyModel>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QtTest>

using namespace rc;

namespace {

// root/ Other/ Project.fcpbundle/Event/ Project 2.FCPBUNDLE/ clip.mov
void makeTree(const QString &root)
{
    QDir().mkpath(root + QStringLiteral("/Other/Inner"));
    QDir().mkpath(root + QStringLiteral("/Project.fcpbundle/Event"));
    QDir().mkpath(root + QStringLiteral("/Project 2.FCPBUNDLE"));
    QFile clip(root + QStringLiteral("/clip.mov"));
    (void)clip.open(QIODevice::WriteOnly);
}

// The names the panel's list shows for its current folder.
QStringList shownNames(QFileDialog &panel)
{
    QAbstractItemModel *model = panel.proxyModel() ? static_cast<QAbstractItemModel *>(panel.proxyModel()) : nullptr;
    auto *files = panel.findChild<QFileSystemModel *>();
    if (!files)
        return {};
    QModelIndex folder = files->index(panel.directory().absolutePath());
    QStringList names;
    if (model) {
        folder = panel.proxyModel()->mapFromSource(folder);
        for (int row = 0; row < model->rowCount(folder); ++row)
            names.append(model->index(row, 0, folder).data().toString());
    } else {
        for (int row = 0; row < files->rowCount(folder); ++row)
            names.append(files->index(row, 0, folder).data().toString());
    }
    names.sort();
    return names;
}

// A library panel whose choices are given, one per closing, as the
// desktop's dialog would hand them over.
class DesktopChoices final : public LibraryBundlePanel
{
public:
    using LibraryBundlePanel::LibraryBundlePanel;
    QStringList chosenPaths() const override { return answers.value(m_round++); }
    QList<QStringList> answers;

private:
    mutable qsizetype m_round = 0;
};

} // namespace

class TestOpenPanels : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;

private slots:
    void initTestCase()
    {
        makeTree(m_root.path());
        // The application leaves the choice of dialog to the desktop; the
        // tests below drive Qt's widget dialog.
        {
            MediaFolderPanel desktop(QStringLiteral("Choose"), false);
            QVERIFY(!desktop.testOption(QFileDialog::DontUseNativeDialog));
        }
        OpenPanel::setDesktopDialogAllowed(false);
    }

    // What any dialog chose, the desktop's included, is held to the panel's
    // rule: libraries only bundles. A media folder in a bundle is passed on
    // as chosen: the caller refuses it and says why.
    void aChoiceIsReviewedByThePanelsRule_data()
    {
        QTest::addColumn<bool>("libraries");
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("reopenAt"); // empty: taken as it is
        const QStringList other{"/v/Other"};
        QTest::newRow("media: a folder") << false << other << other << QString();
        QTest::newRow("media: a bundle") << false << QStringList{"/v/Project.fcpbundle"}
                                         << QStringList{"/v/Project.fcpbundle"} << QString();
        QTest::newRow("media: in a bundle") << false << QStringList{"/v/P.FCPBUNDLE/Event"}
                                            << QStringList{"/v/P.FCPBUNDLE/Event"} << QString();
        QTest::newRow("media: in a bundle in a bundle")
            << false << QStringList{"/v/A.fcpbundle/B.fcpbundle/x"} << QStringList{"/v/A.fcpbundle/B.fcpbundle/x"}
            << QString();
        QTest::newRow("media: one of two in a bundle")
            << false << QStringList{"/v/Other", "/w/P.fcpbundle"} << QStringList{"/v/Other", "/w/P.fcpbundle"}
            << QString();
        QTest::newRow("media: a longer extension") << false << QStringList{"/v/P.fcpbundlex"}
                                                   << QStringList{"/v/P.fcpbundlex"} << QString();
        QTest::newRow("libraries: a bundle") << true << QStringList{"/v/P.fcpbundle/"}
                                             << QStringList{"/v/P.fcpbundle"} << QString();
        QTest::newRow("libraries: in a bundle") << true << QStringList{"/v/P.fcpbundle/Event/Sub"}
                                                << QStringList{"/v/P.fcpbundle"} << QString();
        QTest::newRow("libraries: twice the same bundle")
            << true << QStringList{"/v/P.fcpbundle", "/v/P.fcpbundle/Event"} << QStringList{"/v/P.fcpbundle"}
            << QString();
        QTest::newRow("libraries: an ordinary folder") << true << QStringList{"/v/Other"} << QStringList{}
                                                       << "/v/Other";
        QTest::newRow("libraries: a bundle and a folder")
            << true << QStringList{"/v/P.fcpbundle", "/v/Other"} << QStringList{} << "/v/Other";
    }
    void aChoiceIsReviewedByThePanelsRule()
    {
        QFETCH(bool, libraries);
        QFETCH(QStringList, chosen);
        QFETCH(QStringList, taken);
        QFETCH(QString, reopenAt);
        std::unique_ptr<OpenPanel> panel;
        if (libraries)
            panel = std::make_unique<LibraryBundlePanel>(QStringLiteral("Choose"), true);
        else
            panel = std::make_unique<MediaFolderPanel>(QStringLiteral("Choose"), true);
        const OpenPanel::Review review = panel->review(chosen);
        QCOMPARE(review.chosen, taken);
        QCOMPARE(review.reopenAt.value_or(QString()), reopenAt);
    }

    // An ordinary folder that a dialog let through as a library (the
    // desktop's has no rule of ours) shows the panel again in it; the next
    // choice is taken.
    void aRefusedChoiceShowsThePanelAgain()
    {
        auto *panel = new DesktopChoices(QStringLiteral("Choose"), false);
        panel->answers = {{m_root.path()}, {m_root.path() + QStringLiteral("/Project.fcpbundle")}};
        panel->setDirectory(m_root.path() + QStringLiteral("/Other"));
        std::optional<std::optional<QStringList>> outcome;
        auto run = [&]() -> QCoro::Task<> { outcome = co_await present(panel); };
        run();
        QVERIFY(panel->isVisible());
        static_cast<QDialog *>(panel)->done(QDialog::Accepted);
        test::drainEvents();
        QVERIFY(!outcome.has_value());
        QVERIFY(panel->isVisible());
        QCOMPARE(QDir::cleanPath(panel->directory().absolutePath()), QDir::cleanPath(m_root.path()));
        static_cast<QDialog *>(panel)->done(QDialog::Accepted);
        test::drainEvents();
        QVERIFY(outcome.has_value());
        QCOMPARE(**outcome, QStringList{m_root.path() + QStringLiteral("/Project.fcpbundle")});
    }

    void aLibraryBundleIsNamedByItsExtensionInAnyCase_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("bundle");
        QTest::newRow("bundle") << "/a/Project.fcpbundle" << true;
        QTest::newRow("upper case") << "/a/Project.FCPBUNDLE" << true;
        QTest::newRow("trailing slash") << "/a/Project.fcpbundle/" << true;
        QTest::newRow("inside a bundle") << "/a/Project.fcpbundle/Event" << false;
        QTest::newRow("longer extension") << "/a/Project.fcpbundlex" << false;
        QTest::newRow("folder") << "/a/Project" << false;
    }

    void aLibraryBundleIsNamedByItsExtensionInAnyCase()
    {
        QFETCH(QString, path);
        QFETCH(bool, bundle);
        QCOMPARE(isLibraryBundleName(path), bundle);
    }

    // Picking media folders: bundles are not offered, and a path into one
    // lands on the folder holding it.
    void theFolderPanelOffersNoBundle()
    {
        MediaFolderPanel panel(QStringLiteral("Choose"), true);
        QVERIFY(panel.testOption(QFileDialog::DontUseNativeDialog));
        panel.setDirectory(m_root.path());
        panel.show();
        QTRY_COMPARE(shownNames(panel), QStringList{QStringLiteral("Other")});
        panel.setDirectory(m_root.path() + QStringLiteral("/Project.fcpbundle/Event"));
        QTRY_COMPARE(QDir::cleanPath(panel.directory().absolutePath()), QDir::cleanPath(m_root.path()));
        panel.selectFile(m_root.path() + QStringLiteral("/Other"));
        QMetaObject::invokeMethod(&panel, "accept");
        QCOMPARE(panel.result(), int(QDialog::Accepted));
    }

    // A path typed into the folder panel is the folder chosen, exactly: one
    // inside a library bundle (which the view hides) is no longer taken for
    // the root of the disk, nor for a folder above it; the caller refuses
    // what may not be a media folder.
    void aTypedPathIsChosenExactlyAsTyped_data()
    {
        QTest::addColumn<QString>("typed"); // "{root}" the panel's folder
        QTest::addColumn<QStringList>("chosen");
        QTest::newRow("a folder inside a bundle") << "{root}/Project.fcpbundle/Event" << QStringList{"{root}/Project.fcpbundle/Event"};
        QTest::newRow("the same with a trailing slash") << "{root}/Project.fcpbundle/Event/" << QStringList{"{root}/Project.fcpbundle/Event"};
        QTest::newRow("the bundle itself") << "{root}/Project.fcpbundle" << QStringList{"{root}/Project.fcpbundle"};
        QTest::newRow("a bundle named in upper case") << "{root}/Project 2.FCPBUNDLE" << QStringList{"{root}/Project 2.FCPBUNDLE"};
        QTest::newRow("an ordinary folder") << "{root}/Other/Inner" << QStringList{"{root}/Other/Inner"};
        QTest::newRow("a name in the folder shown") << "Other" << QStringList{"{root}/Other"};
        QTest::newRow("two names in the folder shown") << "\"Other\" \"Project.fcpbundle\"" << QStringList{"{root}/Other", "{root}/Project.fcpbundle"};
    }
    void aTypedPathIsChosenExactlyAsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, chosen);
        const QString root = m_root.path();
        typed.replace("{root}", root);
        chosen.replaceInStrings("{root}", root);
        auto *panel = new MediaFolderPanel(QStringLiteral("Choose"), true);
        panel->setDirectory(root);
        std::optional<std::optional<QStringList>> outcome;
        auto run = [&]() -> QCoro::Task<> { outcome = co_await present(panel); };
        run();
        auto *edit = panel->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(edit);
        QApplication::setActiveWindow(panel);
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        QTest::keyClicks(edit, typed);
        QCOMPARE(edit->text(), typed); // not rewritten while typed
        QTest::keyClick(edit, Qt::Key_Return);
        QTRY_VERIFY(outcome.has_value());
        QVERIFY(outcome->has_value());
        QCOMPARE(**outcome, chosen);
    }

    // Picking libraries: a bundle is one item, chosen when one tries to
    // enter it; an ordinary folder is walked into, not chosen.
    void theLibraryPanelChoosesABundleInsteadOfEnteringIt_data()
    {
        QTest::addColumn<QString>("entered");
        QTest::newRow("the bundle") << "Project.fcpbundle";
        QTest::newRow("a folder inside it") << "Project.fcpbundle/Event";
    }

    void theLibraryPanelChoosesABundleInsteadOfEnteringIt()
    {
        QFETCH(QString, entered);
        LibraryBundlePanel panel(QStringLiteral("Choose"), true);
        panel.setDirectory(m_root.path());
        panel.show();
        QTRY_COMPARE(shownNames(panel), (QStringList{QStringLiteral("Other"), QStringLiteral("Project 2.FCPBUNDLE"),
                                                     QStringLiteral("Project.fcpbundle")}));
        panel.setDirectory(m_root.path() + QLatin1Char('/') + entered);
        QTRY_COMPARE(panel.result(), int(QDialog::Accepted));
        QCOMPARE(panel.chosenPaths(), QStringList{m_root.path() + QStringLiteral("/Project.fcpbundle")});
    }

    void theLibraryPanelWalksIntoAnOrdinaryFolder()
    {
        LibraryBundlePanel panel(QStringLiteral("Choose"), false);
        panel.setDirectory(m_root.path());
        panel.show();
        panel.selectFile(m_root.path() + QStringLiteral("/Other"));
        panel.accept();
        QVERIFY(panel.isVisible());
        QCOMPARE(QDir::cleanPath(panel.directory().absolutePath()), m_root.path() + QStringLiteral("/Other"));
    }

    // Cancelling gives nothing, not an empty list; choosing gives the paths.
    void presentingGivesTheChosenPathsOrNothing_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("cancelled") << false;
        QTest::newRow("chosen") << true;
    }

    void presentingGivesTheChosenPathsOrNothing()
    {
        QFETCH(bool, accept);
        auto *panel = new MediaFolderPanel(QStringLiteral("Choose"), false);
        panel->setDirectory(m_root.path());
        std::optional<std::optional<QStringList>> outcome;
        auto run = [&]() -> QCoro::Task<> { outcome = co_await present(panel); };
        run();
        QVERIFY(panel->isVisible());
        if (accept) {
            panel->selectFile(m_root.path() + QStringLiteral("/Other"));
            QMetaObject::invokeMethod(panel, "accept");
        } else {
            panel->reject();
        }
        test::drainEvents();
        QVERIFY(outcome.has_value());
        if (accept)
            QCOMPARE(**outcome, QStringList{m_root.path() + QStringLiteral("/Other")});
        else
            QVERIFY(!outcome->has_value());
    }
};

QTEST_MAIN(TestOpenPanels)
#include "tst_openpanels.moc"
