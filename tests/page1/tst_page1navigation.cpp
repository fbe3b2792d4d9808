// Keyboard and mouse focus in page 1's three lists, on a fake clock.
#include "Page1Testing.h"
#include "pages/libraries/Page1FileSelection.h"
#include "pages/libraries/Page1Keyboard.h"
#include "pages/libraries/Page1ShownLibrary.h"

#include <QTest>

using namespace rc;
using namespace rc::test;
using namespace std::chrono_literals;

class Page1NavigationTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<Page1Rig> m_rig;

    void releaseArrowKey()
    {
        for (SettlingNavigator *navigator : m_rig->model->settlingNavigators())
            navigator->endNavigation();
    }

private slots:
    void init()
    {
        m_rig = std::make_unique<Page1Rig>();
        m_rig->makeModel();
    }
    void cleanup() { m_rig.reset(); }

    void holdingDownThroughTenLibrariesLoadsOnlyTheLastOnceAfterRelease()
    {
        Page1ViewModel &model = *m_rig->model;
        QStringList libraries;
        for (int i = 0; i < 12; ++i)
            libraries.append(m_rig->env.root() + QStringLiteral("/Lib %1.fcpbundle").arg(i));
        model.keyboard().libraryNavigator().setItems(libraries);
        QSignalSpy highlighted(&model.shownLibrary(), &Page1ShownLibrary::selectedFileURLChanged);
        for (int i = 0; i < 10; ++i) {
            QVERIFY(model.handleArrowKey(ArrowDirection::down, false));
            drainEvents();
            QCOMPARE(model.shownLibrary().selectedFileURL(), std::optional<QString>(libraries.at(i)));
            m_rig->clock.advance(100ms); // key repeat
        }
        QCOMPARE(highlighted.size(), 10);
        QVERIFY(!model.fileSelection().librarySelectionToken()); // nothing loaded while the key is held
        releaseArrowKey();
        m_rig->clock.advance(49ms);
        QVERIFY(!model.fileSelection().librarySelectionToken());
        m_rig->clock.advance(1ms);
        QVERIFY(model.fileSelection().librarySelectionToken());
        QCOMPARE(model.shownLibrary().selectedFileURL(), std::optional<QString>(libraries.at(9)));
        QCOMPARE(highlighted.size(), 11); // the load writes the URL once more
        const std::optional<QUuid> token = model.fileSelection().librarySelectionToken();
        m_rig->clock.advance(1000ms);
        QCOMPARE(model.fileSelection().librarySelectionToken(), token);
    }

    void twoClicksWithinTheSettleDelayPreviewOnlyTheSecond()
    {
        Page1ViewModel &model = *m_rig->model;
        const FCPMediaFile first = mediaFile("a.mov"), second = mediaFile("b.mov");
        model.shownLibrary().applyOriginalFiles({first, second});
        model.keyboard().syncMediaNavigatorItems();
        QSignalSpy previewed(&model.fileSelection(), &Page1FileSelection::selectedMediaFileChanged);
        model.keyboard().originalMediaNavigator().syncCurrentIndex(first.id);
        m_rig->clock.advance(150ms);
        model.keyboard().originalMediaNavigator().syncCurrentIndex(second.id);
        m_rig->clock.advance(199ms);
        QCOMPARE(previewed.size(), 0);
        m_rig->clock.advance(1ms);
        QCOMPARE(previewed.size(), 1);
        QCOMPARE(model.fileSelection().selectedMediaFile()->id, second.id);
    }

    void movingThroughTheListsKeepsTheLinkSelectionToTheFocusedRow()
    {
        Page1ViewModel &model = *m_rig->model;
        const FCPMediaFile a = mediaFile("a.mov"), b = mediaFile("b.mov");
        const FCPMediaFile l1 = linkTo("l1.mov", "/x/l1.mov"), l2 = linkTo("l2.mov", "/x/l2.mov");
        model.shownLibrary().applyOriginalFiles({a, b});
        model.shownLibrary().applySymlinkedFiles({l1, l2});
        model.fileSelection().setSelectedSymlinkFileIds({l2.id});
        QVERIFY(model.handleArrowKey(ArrowDirection::right, false));
        drainEvents();
        QCOMPARE(model.keyboard().activeKeyboardSection(), FocusSection::media);
        QCOMPARE(model.keyboard().activeMediaNavigator(), &model.keyboard().originalMediaNavigator());
        QVERIFY(model.fileSelection().selectedSymlinkFileIds().isEmpty());
        QVERIFY(model.handleArrowKey(ArrowDirection::down, false)); // to b
        QVERIFY(model.handleArrowKey(ArrowDirection::down, false)); // over into the links
        drainEvents();
        QCOMPARE(model.keyboard().activeMediaNavigator(), &model.keyboard().symlinkMediaNavigator());
        QCOMPARE(model.fileSelection().selectedSymlinkFileIds(), QSet<QUuid>{l1.id});
        QVERIFY(model.handleArrowKey(ArrowDirection::down, false));
        drainEvents();
        QCOMPARE(model.fileSelection().selectedSymlinkFileIds(), QSet<QUuid>{l2.id});
        QVERIFY(model.handleArrowKey(ArrowDirection::up, false));
        QVERIFY(model.handleArrowKey(ArrowDirection::up, false)); // back to the last original
        drainEvents();
        QCOMPARE(model.keyboard().activeMediaNavigator(), &model.keyboard().originalMediaNavigator());
        QCOMPARE(model.keyboard().originalMediaNavigator().focusedId(), std::optional<QUuid>(b.id));
        QVERIFY(model.fileSelection().selectedSymlinkFileIds().isEmpty());
        m_rig->clock.advance(300ms);
        QCOMPARE(model.fileSelection().selectedMediaFile()->id, b.id);
        QVERIFY(model.handleArrowKey(ArrowDirection::left, false));
        QCOMPARE(model.keyboard().activeKeyboardSection(), FocusSection::library);
        QVERIFY(!model.fileSelection().selectedMediaFile());
        QVERIFY(!model.keyboard().activeMediaNavigator());
    }

    void theListEndsStayWhenTheOtherListIsEmpty()
    {
        Page1ViewModel &model = *m_rig->model;
        const FCPMediaFile l1 = linkTo("l1.mov", "/x/l1.mov");
        model.shownLibrary().applySymlinkedFiles({l1});
        QVERIFY(model.handleArrowKey(ArrowDirection::right, false));
        QCOMPARE(model.keyboard().activeMediaNavigator(), &model.keyboard().symlinkMediaNavigator());
        QVERIFY(model.handleArrowKey(ArrowDirection::up, false));
        QCOMPARE(model.keyboard().activeMediaNavigator(), &model.keyboard().symlinkMediaNavigator());

        model.handleArrowKey(ArrowDirection::left, false);
        model.shownLibrary().applySymlinkedFiles({});
        const FCPMediaFile only = mediaFile("only.mov");
        model.shownLibrary().applyOriginalFiles({only});
        QVERIFY(model.handleArrowKey(ArrowDirection::right, false));
        QVERIFY(model.handleArrowKey(ArrowDirection::down, false));
        QCOMPARE(model.keyboard().activeMediaNavigator(), &model.keyboard().originalMediaNavigator());
        QCOMPARE(model.keyboard().originalMediaNavigator().focusedId(), std::optional<QUuid>(only.id));
    }

    void revealingAFileFocusesItsList()
    {
        Page1ViewModel &model = *m_rig->model;
        const FCPMediaFile a = mediaFile("a.mov");
        const FCPMediaFile l1 = linkTo("l1.mov", "/x/l1.mov");
        model.shownLibrary().applyOriginalFiles({a});
        model.shownLibrary().applySymlinkedFiles({l1});
        model.keyboard().syncMediaNavigatorItems();
        model.keyboard().revealMediaFile(l1.url);
        QCOMPARE(model.fileSelection().selectedMediaFile()->id, l1.id);
        QCOMPARE(model.fileSelection().selectedSymlinkFileIds(), QSet<QUuid>{l1.id});
        QCOMPARE(model.keyboard().activeMediaNavigator(), &model.keyboard().symlinkMediaNavigator());
        model.keyboard().revealMediaFile("/nowhere.mov");
        QCOMPARE(model.fileSelection().selectedMediaFile()->id, l1.id);
        model.fileSelection().selectSymlinkFile(l1.id);
        QCOMPARE(model.fileSelection().selectedSymlinkFileIds(), QSet<QUuid>{l1.id});
    }

    void aModelReleasedDuringTheSettleSelectsNothing()
    {
        Page1ViewModel &model = *m_rig->model;
        const FCPMediaFile a = mediaFile("a.mov");
        model.shownLibrary().applyOriginalFiles({a});
        model.keyboard().syncMediaNavigatorItems();
        model.keyboard().originalMediaNavigator().syncCurrentIndex(a.id);
        m_rig->model.reset();
        m_rig->clock.advance(500ms);
        drainEvents();
    }
};

QTEST_GUILESS_MAIN(Page1NavigationTest)
#include "tst_page1navigation.moc"
