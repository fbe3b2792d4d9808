#include "../page3/Page3Testing.h"
#include "Page3ScreenTesting.h"

#include "pages/management/Page3ConflictSheet.h"
#include "pages/management/views/DestinationPanelHost.h"
#include "pages/management/views/Page3ConflictResolutionView.h"
#include "pages/management/views/TransferSheet.h"
#include "ui/UITextSizeScaling.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>

using namespace rc;
using namespace rc::test;
using namespace rc::page3;

namespace {

struct Calls {
    int primary = 0;
    int cancel = 0;
};

QList<ConflictRow> rowsOf(const QString &resolutions)
{
    // One letter a row: o overwrite, s skip.
    QList<ConflictRow> rows;
    for (qsizetype i = 0; i < resolutions.size(); ++i) {
        ConflictRow row;
        row.id = QUuid::createUuid();
        row.fileName = QStringLiteral("clip %1.mov").arg(i);
        row.sourceSizeBytes = 12'000'000;
        row.existingSizeBytes = 9'000'000;
        if (i % 2 == 0)
            row.existingDate = QDateTime(QDate(2026, 3, 4), QTime(10, 0));
        row.resolution = resolutions[i] == u'o' ? ConflictResolution::overwrite : ConflictResolution::skip;
        rows.append(row);
    }
    return rows;
}

int pixelsNear(const QImage &image, const QRect &rect, const QColor &color)
{
    int count = 0;
    for (int y = std::max(rect.top(), 0); y <= std::min(rect.bottom(), image.height() - 1); ++y)
        for (int x = std::max(rect.left(), 0); x <= std::min(rect.right(), image.width() - 1); ++x) {
            const QColor c(image.pixel(x, y));
            count += std::abs(c.red() - color.red()) + std::abs(c.green() - color.green())
                         + std::abs(c.blue() - color.blue())
                     < 60;
        }
    return count;
}

QString visibleText(const QWidget *sheet, const QString &name)
{
    auto *label = sheet->findChild<QLabel *>(name);
    return label && label->parentWidget()->isVisibleTo(sheet->window()) ? label->text() : QString();
}

} // namespace

class TestConflictSheet : public QObject
{
    Q_OBJECT

    std::unique_ptr<Page3Rig> rig;
    Calls calls;

    std::unique_ptr<Page3ConflictResolutionView> conflictSheet(const QString &resolutions, qint64 newCount)
    {
        rig->model->conflictSheet().setConflictRows(rowsOf(resolutions));
        rig->model->conflictSheet().setConflictNonConflictCount(newCount);
        auto sheet = std::make_unique<Page3ConflictResolutionView>(
            *rig->model, [this] { ++calls.primary; }, [this] { ++calls.cancel; });
        sheet->show();
        return sheet;
    }

private slots:
    void init()
    {
        rig = std::make_unique<Page3Rig>();
        calls = {};
    }
    void cleanup() { rig.reset(); }

    // A sheet is a window of its own: it takes the text size of the page it
    // opens over, its rows' names and its buttons too.
    void theSheetTakesThePagesTextSize_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("small") << int(UITextSize::small);
        QTest::newRow("medium") << int(UITextSize::medium);
        QTest::newRow("large") << int(UITextSize::large);
    }
    void theSheetTakesThePagesTextSize()
    {
        QFETCH(int, size);
        QWidget page;
        applyUITextSize(&page, UITextSize(size));
        rig->model->conflictSheet().setConflictRows(rowsOf("os"));
        Page3ConflictResolutionView sheet(*rig->model, [] {}, [] {}, &page);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QCOMPARE(uiFontScaleOf(&sheet), uiFontScale(UITextSize(size)));
        QCOMPARE(sheet.font().pointSizeF(), page.font().pointSizeF());
        QCOMPARE(sheet.buttonBar()->primaryButton()->font().pointSizeF(), page.font().pointSizeF());
    }

    // The conflict sheet's keys: Return starts only while nothing would be
    // overwritten; while any row overwrites, Return cancels like Escape.
    void conflictKeys_data()
    {
        QTest::addColumn<QString>("resolutions");
        QTest::addColumn<qint64>("newCount");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("primary");
        QTest::addColumn<int>("cancel");
        QTest::newRow("all skip, new files: return starts") << "ss" << qint64(3) << int(Qt::Key_Return) << 1 << 0;
        QTest::newRow("all skip, nothing new: return nothing") << "ss" << qint64(0) << int(Qt::Key_Return) << 0 << 0;
        QTest::newRow("one overwrite: return cancels") << "so" << qint64(3) << int(Qt::Key_Return) << 0 << 1;
        QTest::newRow("all overwrite: return cancels") << "oo" << qint64(0) << int(Qt::Key_Return) << 0 << 1;
        QTest::newRow("all overwrite: enter cancels") << "oo" << qint64(0) << int(Qt::Key_Enter) << 0 << 1;
        QTest::newRow("all overwrite: escape cancels") << "oo" << qint64(0) << int(Qt::Key_Escape) << 0 << 1;
        QTest::newRow("all skip: escape cancels") << "ss" << qint64(0) << int(Qt::Key_Escape) << 0 << 1;
        QTest::newRow("empty, new files: return starts") << "" << qint64(2) << int(Qt::Key_Return) << 1 << 0;
        QTest::newRow("empty, nothing new: return nothing") << "" << qint64(0) << int(Qt::Key_Return) << 0 << 0;
    }
    void conflictKeys()
    {
        QFETCH(QString, resolutions);
        QFETCH(qint64, newCount);
        QFETCH(int, key);
        QFETCH(int, primary);
        QFETCH(int, cancel);
        auto sheet = conflictSheet(resolutions, newCount);
        QTest::keyClick(sheet.get(), Qt::Key(key));
        QCOMPARE(calls.primary, primary);
        QCOMPARE(calls.cancel, cancel);
    }

    // A row's choice made after opening moves Return with it, and repaints
    // that row alone.
    void returnFollowsTheRows()
    {
        auto sheet = conflictSheet(QStringLiteral("ss"), 1);
        QSignalSpy repainted(sheet->list()->model(), &QAbstractItemModel::dataChanged);
        rig->model->conflictSheet().setResolution(1, ConflictResolution::overwrite);
        QCOMPARE(repainted.size(), 1);
        QCOMPARE(repainted.first().at(0).toModelIndex().row(), 1);
        QCOMPARE(repainted.first().at(1).toModelIndex().row(), 1);
        QTest::keyClick(sheet.get(), Qt::Key_Return);
        QCOMPARE(calls.primary, 0);
        QCOMPARE(calls.cancel, 1);
        rig->model->conflictSheet().setResolution(1, ConflictResolution::skip);
        QTest::keyClick(sheet.get(), Qt::Key_Return);
        QCOMPARE(calls.primary, 1);
    }

    // Counts, highlights and the start rule over the rows as they are.
    void conflictState_data()
    {
        QTest::addColumn<QString>("resolutions");
        QTest::addColumn<qint64>("newCount");
        QTest::addColumn<bool>("startEnabled");
        QTest::addColumn<bool>("overwriteLit");
        QTest::addColumn<bool>("skipLit");
        QTest::addColumn<QString>("overwriteText");
        QTest::addColumn<QString>("skipText");
        QTest::addColumn<QString>("newText");
        QTest::newRow("all skip, nothing new") << "sss" << qint64(0) << false << false << true << "" << "Skip: 3" << "";
        QTest::newRow("all skip, 3 new") << "sss" << qint64(3) << true << false << true << "" << "Skip: 3" << "New: 3";
        QTest::newRow("one overwrite, nothing new")
            << "sos" << qint64(0) << true << false << false << "Overwrite: 1" << "Skip: 2" << "";
        QTest::newRow("all overwrite") << "oo" << qint64(1) << true << true << false << "Overwrite: 2" << "" << "New: 1";
        QTest::newRow("empty, nothing new") << "" << qint64(0) << false << true << true << "" << "" << "";
        QTest::newRow("empty, 1 new") << "" << qint64(1) << true << true << true << "" << "" << "New: 1";
    }
    void conflictState()
    {
        QFETCH(QString, resolutions);
        QFETCH(qint64, newCount);
        QFETCH(bool, startEnabled);
        QFETCH(bool, overwriteLit);
        QFETCH(bool, skipLit);
        QFETCH(QString, overwriteText);
        QFETCH(QString, skipText);
        QFETCH(QString, newText);
        auto sheet = conflictSheet(resolutions, newCount);
        QCOMPARE(sheet->buttonBar()->primaryButton()->isEnabled(), startEnabled);
        QCOMPARE(sheet->overwriteAllButton()->property("highlighted").toBool(), overwriteLit);
        QCOMPARE(sheet->skipAllButton()->property("highlighted").toBool(), skipLit);
        QCOMPARE(visibleText(sheet.get(), "conflictSummaryOverwrite"), overwriteText);
        QCOMPARE(visibleText(sheet.get(), "conflictSummarySkip"), skipText);
        QCOMPARE(visibleText(sheet.get(), "conflictSummaryNew"), newText);
        // The title counts the conflicting rows only.
        QCOMPARE(sheet->scaffold()->titleLabel()->text(), QStringLiteral("Files already there by the same name: %1").arg(resolutions.size()));
        QCOMPARE(sheet->list()->model()->rowCount(), resolutions.size());
    }

    // Both bulk buttons write every row in one update, and on an empty list
    // change nothing.
    void bulkButtons_data()
    {
        QTest::addColumn<QString>("resolutions");
        QTest::addColumn<bool>("overwriteAll");
        QTest::addColumn<int>("updates");
        QTest::newRow("overwrite all of mixed") << "sos" << true << 1;
        QTest::newRow("skip all of mixed") << "sos" << false << 1;
        QTest::newRow("skip all of all skip") << "ss" << false << 0;
        QTest::newRow("overwrite all of empty") << "" << true << 0;
        QTest::newRow("skip all of empty") << "" << false << 0;
    }
    void bulkButtons()
    {
        QFETCH(QString, resolutions);
        QFETCH(bool, overwriteAll);
        QFETCH(int, updates);
        auto sheet = conflictSheet(resolutions, 0);
        QSignalSpy changed(&rig->model->conflictSheet(), &Page3ConflictSheet::conflictRowsChanged);
        QSignalSpy reset(sheet->list()->model(), &QAbstractItemModel::modelReset);
        QTest::mouseClick(overwriteAll ? sheet->overwriteAllButton() : sheet->skipAllButton(), Qt::LeftButton);
        QCOMPARE(changed.size(), updates);
        QCOMPARE(reset.size(), 0);
        const ConflictResolution wanted = overwriteAll ? ConflictResolution::overwrite : ConflictResolution::skip;
        for (const ConflictRow &row : rig->model->conflictSheet().conflictRows())
            QCOMPARE(row.resolution, wanted);
        QCOMPARE(rig->model->conflictSheet().conflictRows().size(), resolutions.size());
        QCOMPARE(sheet->overwriteAllButton()->property("highlighted").toBool(), overwriteAll || resolutions.isEmpty());
        QCOMPARE(sheet->skipAllButton()->property("highlighted").toBool(), !overwriteAll || resolutions.isEmpty());
    }

    // A click on either half of a row's switch writes that row only; a click
    // beside the switch writes nothing.
    void switchHitTest_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("half");
        QTest::addColumn<QString>("after");
        QTest::newRow("overwrite the second") << 1 << "overwrite" << "sos";
        QTest::newRow("overwrite the last") << 2 << "overwrite" << "sso";
        QTest::newRow("skip the first again") << 0 << "skip" << "sss";
        QTest::newRow("on the name") << 1 << "name" << "sss";
        QTest::newRow("between the halves") << 1 << "gap" << "sss";
    }
    void switchHitTest()
    {
        QFETCH(int, row);
        QFETCH(QString, half);
        QFETCH(QString, after);
        auto sheet = conflictSheet(QStringLiteral("sss"), 0);
        QListView *list = sheet->list();
        auto *delegate = qobject_cast<ConflictRowDelegate *>(list->itemDelegate());
        const QRect rowRect = list->visualRect(list->model()->index(row, 0)).adjusted(0, 0, 0, -6);
        const ConflictRowDelegate::SwitchRects halves = delegate->switchRects(rowRect, list->font());
        QPoint at = half == "overwrite" ? halves.overwrite.center()
                    : half == "skip"    ? halves.skip.center()
                    : half == "gap"     ? QPoint(halves.overwrite.right() + 2, halves.overwrite.center().y())
                                        : QPoint(rowRect.left() + 40, rowRect.center().y());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QString now;
        for (const ConflictRow &r : rig->model->conflictSheet().conflictRows())
            now += r.resolution == ConflictResolution::overwrite ? u'o' : u's';
        QCOMPARE(now, after);
    }

    // The host shows the sheet when the model publishes conflicts, routes
    // its answer to the model, and removes it when the model is done.
    void hostPresentsTheSheet()
    {
        DestinationPanelHost host(*rig->model, screenServicesOf(*rig->model), []() -> Page3DropActions & { qFatal("no drop in this test"); });
        host.show();
        QVERIFY(!host.findChild<Page3ConflictResolutionView *>());
        rig->model->conflictSheet().setConflictRows(rowsOf(QStringLiteral("ss")));
        rig->model->conflictSheet().setShowConflictSheet(true);
        QPointer<Page3ConflictResolutionView> sheet = host.findChild<Page3ConflictResolutionView *>();
        QVERIFY(sheet);
        QVERIFY(sheet->isVisible());
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        QTest::keyClick(sheet, Qt::Key_Escape);
        QVERIFY(!rig->model->conflictSheet().showConflictSheet());
        QVERIFY(rig->model->conflictSheet().conflictRows().isEmpty());
        QTRY_VERIFY(!sheet); // deleted on close, a marker rather than a wait
    }

    // The sheet as drawn with mixed choices: the first row's overwrite half
    // orange, the second row's skip half blue; the PNG is kept to look at.
    void grabMixed()
    {
        auto sheet = conflictSheet(QStringLiteral("os"), 2);
        sheet->adjustSize();
        const QImage image = sheet->grab().toImage();
#ifdef RC_ARTEFACT_DIR
        QDir().mkpath(QStringLiteral(RC_ARTEFACT_DIR));
        image.save(QStringLiteral(RC_ARTEFACT_DIR "/conflict-sheet-mixed.png"));
#endif
        QListView *list = sheet->list();
        auto *delegate = qobject_cast<ConflictRowDelegate *>(list->itemDelegate());
        const QPoint offset = list->viewport()->mapTo(sheet.get(), QPoint(0, 0));
        auto halvesOf = [&](int row) {
            const QRect rect = list->visualRect(list->model()->index(row, 0)).adjusted(0, 0, 0, -6);
            return delegate->switchRects(rect, list->font());
        };
        const double ratio = image.devicePixelRatio();
        auto onImage = [&](const QRect &r) {
            const QRect moved = r.translated(offset);
            return QRect(QPoint(qRound(moved.left() * ratio), qRound(moved.top() * ratio)),
                         QPoint(qRound(moved.right() * ratio), qRound(moved.bottom() * ratio)));
        };
        // Orange at 0.3 over the control grey, blue at 0.3 over it.
        const QColor grey(66, 66, 66);
        auto over = [&](QColor c) {
            return QColor(qRound(c.red() * 0.3 + grey.red() * 0.7), qRound(c.green() * 0.3 + grey.green() * 0.7),
                          qRound(c.blue() * 0.3 + grey.blue() * 0.7));
        };
        const QColor orange = over(QColor(255, 159, 10));
        const QColor blue = over(QColor(10, 132, 255));
        QVERIFY(pixelsNear(image, onImage(halvesOf(0).overwrite), orange) > 20);
        QCOMPARE(pixelsNear(image, onImage(halvesOf(0).skip), blue), 0);
        QVERIFY(pixelsNear(image, onImage(halvesOf(1).skip), blue) > 20);
        QCOMPARE(pixelsNear(image, onImage(halvesOf(1).overwrite), orange), 0);
    }
};

QTEST_MAIN(TestConflictSheet)
#include "tst_conflictsheet.moc"
