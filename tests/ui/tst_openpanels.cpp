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

} // namespace

class TestOpenPanels : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;

private slots:
    void initTestCase() { makeTree(m_root.path()); }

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
