// The media folder picker the way a click goes, through the process's own
// wiring: page 2's add button (and the File menu's command) opens the
// folder panel, a path is typed and Return pressed. What is registered is
// exactly the folder typed; a folder that may not be a media folder (inside
// a library bundle, the bundle, the root, a system folder, the program's own
// storage) is refused with its reason and nothing is registered, never the
// root or a parent in its place. One process of its own: the page models sit
// on the process-wide stores.

#include "appservices/AppMenuCommandBus.h"
#include "mediafolders/MediaFoldersManager.h"
#include "pages/mediafolders/Page2ViewModel.h"
#include "pages/mediafolders/views/MediaFolderListView.h"
#include "pages/mediafolders/views/Page2ContentView.h"
#include "shell/AuthenticatedContentView.h"
#include "support/TestEnvironment.h"
#include "ui/OpenPanels.h"

#include "ProcessWiring.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QToolButton>

using namespace rc;

class TestMediaFolderPicker : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::ProcessWiring> m_process;
    ContentView *m_window = nullptr;

    Page2ViewModel &model() { return *m_process->models.page2; }
    Page2ContentView *screen() const
    {
        return qobject_cast<Page2ContentView *>(m_window->content()->pageScreen(PageTab::page2));
    }

    static MediaFolderPanel *openPanel()
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *panel = qobject_cast<MediaFolderPanel *>(widget); panel && panel->isVisible())
                return panel;
        for (QWidget *widget : QApplication::allWidgets())
            if (auto *panel = qobject_cast<MediaFolderPanel *>(widget); panel && panel->isVisible())
                return panel;
        return nullptr;
    }
    static QMessageBox *refusal()
    {
        for (QWidget *widget : QApplication::allWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(widget);
                box && box->isVisible() && box->objectName() == QLatin1String("mediaFolderRefusal"))
                return box;
        return nullptr;
    }
    QStringList registered() const
    {
        QStringList paths;
        for (const MediaFolder &folder : MediaFoldersManager::shared().folderList())
            paths.append(folder.resolvedURL.value_or(QString()));
        return paths;
    }

private slots:
    void initTestCase()
    {
        m_process = std::make_unique<test::ProcessWiring>();
        const QString shoot = m_process->root() + "/Shoot";
        for (const char *file : {"Lib.fcpbundle/Event/Original Media/a.mov", "Clips/b.mov", "Lib 2/c.mov"})
            test::TestEnvironment::writeFile(shoot + u'/' + QString::fromUtf8(file), 64);
        m_window = &m_process->showWindow();
        m_window->content()->selectPageIfReady(PageTab::page2);
        QVERIFY(screen());
    }

    void cleanupTestCase()
    {
        m_window = nullptr;
        m_process.reset();
    }

    void aTypedPathIsRegisteredExactlyOrRefused_data()
    {
        QTest::addColumn<bool>("fromTheMenu");
        QTest::addColumn<QString>("typed");  // "{shoot}": the test's folder, "{storage}": the program's
        QTest::addColumn<QString>("reason"); // the refusal's text key; empty: registered as typed
        QTest::newRow("inside a library bundle") << false << "{shoot}/Lib.fcpbundle/Event"
                                                 << "media_folder_refused_inside_bundle_message";
        QTest::newRow("inside a library bundle, from the menu") << true << "{shoot}/Lib.fcpbundle/Event/Original Media"
                                                                << "media_folder_refused_inside_bundle_message";
        QTest::newRow("the bundle itself") << false << "{shoot}/Lib.fcpbundle" << "media_folder_refused_inside_bundle_message";
        QTest::newRow("the root of the disk") << false << "/" << "media_folder_refused_root_message";
        QTest::newRow("a system folder") << true << "/proc" << "media_folder_refused_system_folder_message";
        QTest::newRow("the program's storage") << false << "{storage}" << "media_folder_refused_app_folder_message";
        QTest::newRow("a folder beside the bundle") << false << "{shoot}/Clips" << "";
        QTest::newRow("a neighbour sharing the bundle's name") << true << "{shoot}/Lib 2" << "";
    }
    void aTypedPathIsRegisteredExactlyOrRefused()
    {
        QFETCH(bool, fromTheMenu);
        QFETCH(QString, typed);
        QFETCH(QString, reason);
        const QString shoot = m_process->root() + "/Shoot";
        typed.replace("{shoot}", shoot).replace("{storage}", m_process->env().storageFolder());
        const QStringList before = registered();

        if (fromTheMenu)
            emit AppMenuCommandBus::shared().addMediaFolder();
        else
            QTest::mouseClick(screen()->folderList()->addButton(), Qt::LeftButton);
        QVERIFY(test::waitFor([] { return openPanel() != nullptr; }));
        MediaFolderPanel *panel = openPanel();
        panel->setDirectory(shoot);
        auto *edit = panel->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(edit);
        QApplication::setActiveWindow(panel);
        edit->setFocus();
        QVERIFY(test::waitFor([&] { return edit->hasFocus(); }));
        QTest::keyClicks(edit, typed);
        QCOMPARE(edit->text(), typed);
        QTest::keyClick(edit, Qt::Key_Return);

        if (reason.isEmpty()) {
            QVERIFY(test::waitFor([&] { return registered().size() == before.size() + 1; }));
            QCOMPARE(registered().last(), QDir::cleanPath(typed));
            QVERIFY(!refusal());
        } else {
            QVERIFY(test::waitFor([] { return refusal() != nullptr; }));
            QMessageBox *box = refusal();
            QCOMPARE(box->informativeText(), localized(reason));
            QVERIFY2(box->text().contains(QFileInfo(typed).fileName()), qPrintable(box->text()));
            box->accept();
            QVERIFY(test::waitFor([] { return refusal() == nullptr; }));
            QCOMPARE(registered(), before);
        }
        // Never the root nor a folder above the one typed.
        for (const QString &path : registered()) {
            QVERIFY2(path != QStringLiteral("/"), qPrintable(path));
            QVERIFY2(path == QDir::cleanPath(typed) || !isSameOrInsideText(typed, path), qPrintable(path));
        }
    }

private:
    static bool isSameOrInsideText(const QString &inner, const QString &outer)
    {
        const QString a = QDir::cleanPath(inner), b = QDir::cleanPath(outer);
        return a == b || a.startsWith(b == u'/' ? b : b + u'/');
    }
};

QTEST_MAIN(TestMediaFolderPicker)
#include "tst_mediafolderpicker.moc"
