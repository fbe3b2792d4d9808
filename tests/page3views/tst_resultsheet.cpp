#include "pages/management/views/TransferResultSheet.h"

#include "ui/ElidedLabel.h"
#include "ui/KindColors.h"
#include "ui/LineLimitedLabel.h"
#include "ui/ScaledFont.h"
#include "ui/UITextSizeScaling.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QLocale>
#include <QTest>
#include <QToolButton>

using namespace rc;
using namespace rc::page3;

Q_DECLARE_METATYPE(rc::TransferResultData)

namespace {

using Data = TransferResultData;

Data::FileRow fileRow(const QString &name, std::optional<QString> error = std::nullopt)
{
    return {QUuid::createUuid(), name, QStringLiteral("/Volumes/Media/Shoot/") + name, std::move(error)};
}

// An external move of one file whose links in two libraries were re-pointed.
Data moveWithRepointedLinks()
{
    ExternalCopySummary s;
    s.destinationName = QStringLiteral("Archive");
    s.mode = TransferMode::move;
    s.successCount = 1;
    s.relinkedSymlinkCount = 2;
    s.affectedLibraryCount = 2;
    s.results = {{QUuid::createUuid(), QStringLiteral("a.mov"), QStringLiteral("/Volumes/Media/Shoot/a.mov"),
                  QStringLiteral("/Volumes/Media/Archive/a.mov"), true, std::nullopt, false}};
    s.totalBytes = 68'900'000;
    return Data::fromPage3External(s);
}

// A move-and-delete embed that deleted two sources and kept one in use.
Data embedWithDeletions()
{
    LibraryEmbedSummary s;
    s.libraryURL = QStringLiteral("/Volumes/Media/L.fcpbundle");
    s.libraryDisplayName = QStringLiteral("L");
    s.successCount = 3;
    for (const char *name : {"a.mov", "b.mov", "c.mov"})
        s.successItems.append({QUuid::createUuid(), QString::fromLatin1(name),
                               QStringLiteral("/Volumes/Media/Shoot/") + QString::fromLatin1(name), std::nullopt});
    s.deletedCount = 2;
    s.keptInUseCount = 1;
    s.totalBytes = 3000;
    return Data::fromLibraryEmbed(s);
}

Data cancelledRun()
{
    Data d;
    d.status = Data::Status::cancelled;
    d.title = UiText::fromKey(QStringLiteral("transfer_result_cancelled"));
    d.destinationName = QStringLiteral("Out");
    d.successCount = 1;
    d.totalBytes = 4096;
    d.successItems = {fileRow(QStringLiteral("a.mov"))};
    d.cancelledItems = {fileRow(QStringLiteral("b.mov")), fileRow(QStringLiteral("c.mov"))};
    return d;
}

Data partialRun()
{
    Data d;
    d.status = Data::Status::partial;
    d.title = UiText::fromKey(QStringLiteral("transfer_result_completed"));
    d.successCount = 1;
    d.failedCount = 1;
    d.successItems = {fileRow(QStringLiteral("a.mov"))};
    d.failedItems = {fileRow(QStringLiteral("b.mov"), QStringLiteral("No space left"))};
    return d;
}

QStringList extraTexts(const QWidget &sheet)
{
    QStringList texts;
    for (const QLabel *label : sheet.findChildren<QLabel *>(QStringLiteral("page3ResultExtraRowText")))
        texts.append(label->text());
    return texts;
}

// How many pixels of a colour (within a small distance) lie inside a widget's area of a grab.
int pixelsNear(const QImage &image, const QRect &rect, const QColor &color)
{
    int count = 0;
    for (int y = std::max(rect.top(), 0); y <= std::min(rect.bottom(), image.height() - 1); ++y)
        for (int x = std::max(rect.left(), 0); x <= std::min(rect.right(), image.width() - 1); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += std::abs(c.red() - color.red()) + std::abs(c.green() - color.green())
                         + std::abs(c.blue() - color.blue()) < 40;
        }
    return count;
}

QRect areaIn(const QWidget &sheet, const QWidget &child, qreal ratio)
{
    const QRect r(child.mapTo(&sheet, QPoint(0, 0)), child.size());
    return QRect((r.topLeft() * ratio), r.size() * ratio);
}

} // namespace

class TestResultSheet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void drawsWhatTheOperationReports_data()
    {
        QTest::addColumn<Data>("data");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QColor>("symbolColor");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QStringList>("extras");
        QTest::addColumn<QString>("notDone");
        QTest::addColumn<bool>("failedLine");
        QTest::newRow("move with re-pointed links")
            << moveWithRepointedLinks() << "checkmark.circle.fill" << kindcolors::green()
            << "Files: 1 · 68.9 MB in total" << QStringList{"Links re-pointed: 2, in libraries: 2"} << QString()
            << false;
        QTest::newRow("embed with deletions")
            << embedWithDeletions() << "checkmark.circle.fill" << kindcolors::green() << "Files: 3 · 3 KB in total"
            << QStringList{"Sources deleted: 2", "Sources kept because other libraries still link to them: 1"}
            << QString() << false;
        QTest::newRow("cancelled run") << cancelledRun() << "xmark.circle" << kindcolors::orange()
                                       << "Files: 1 · 4 KB in total" << QStringList{}
                                       << "Left undone by the cancel: 2" << false;
        QTest::newRow("partial run") << partialRun() << "exclamationmark.triangle.fill" << kindcolors::orange()
                                     << "Files: 1" << QStringList{} << QString() << true;
    }
    void drawsWhatTheOperationReports()
    {
        QFETCH(Data, data);
        QFETCH(QString, symbol);
        QFETCH(QColor, symbolColor);
        QFETCH(QString, summary);
        QFETCH(QStringList, extras);
        QFETCH(QString, notDone);
        QFETCH(bool, failedLine);
        TransferResultSheet sheet(data, {}, {}, nullptr);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        auto *status = sheet.findChild<QLabel *>(QStringLiteral("page3ResultStatusSymbol"));
        QVERIFY(status);
        QCOMPARE(status->property("symbolName").toString(), symbol);
        QCOMPARE(sheet.findChild<QLabel *>(QStringLiteral("page3ResultSummary"))->text(), summary);
        QCOMPARE(extraTexts(sheet), extras);
        auto *notDoneLine = sheet.findChild<QLabel *>(QStringLiteral("page3ResultNotDoneLineText"));
        QCOMPARE(notDoneLine ? notDoneLine->text() : QString(), notDone);
        QCOMPARE(sheet.findChild<QWidget *>(QStringLiteral("page3ResultFailedLine")) != nullptr, failedLine);
        // Drawn, not only built: the status symbol in its colour, and each
        // extra row on the sheet's picture.
        const QImage picture = sheet.grab().toImage();
        QVERIFY(pixelsNear(picture, areaIn(sheet, *status, picture.devicePixelRatio()), symbolColor) > 10);
        for (const QLabel *label : sheet.findChildren<QLabel *>(QStringLiteral("page3ResultExtraRowText"))) {
            QVERIFY(label->isVisible());
            QVERIFY(label->width() > 0);
            QVERIFY(areaIn(sheet, *label, 1).bottom() < sheet.height());
        }
    }

    // At each text size the sheet takes from the page it opens over, a file
    // row with a long name, a long place and a long error stays inside its
    // list: the place shortened in the middle, the error on two lines ended
    // with an ellipsis, no scrolling sideways; its neighbour with a short
    // error keeps it whole on one line.
    void aLongRowIsShortenedInsideItsList_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("small") << int(UITextSize::small);
        QTest::newRow("medium") << int(UITextSize::medium);
        QTest::newRow("large") << int(UITextSize::large);
    }
    void aLongRowIsShortenedInsideItsList()
    {
        QFETCH(int, size);
        QWidget page;
        applyUITextSize(&page, UITextSize(size));
        page.resize(900, 700);
        page.show();
        Data data = partialRun();
        const QString folder = QStringLiteral("/Volumes/Media/") + QStringLiteral("Very Long Folder Name/").repeated(6);
        const QString name = QStringLiteral("A clip whose name goes on and on past any sheet ").repeated(3) + "end.mov";
        const QString error = QStringLiteral("The destination drive has no space left for this file; ").repeated(6) + "last.";
        data.failedItems = {{QUuid::createUuid(), name, folder + name, error},
                            fileRow(QStringLiteral("b 2.mov"), QStringLiteral("No space left"))};
        TransferResultSheet sheet(data, {}, {}, &page);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QCOMPARE(uiFontScaleOf(&sheet), uiFontScale(UITextSize(size)));
        const QImage picture = sheet.grab().toImage();
        auto *failed = sheet.findChild<QScrollArea *>(QStringLiteral("page3ResultFailedItems"));
        QVERIFY(failed && failed->isVisible());
        QVERIFY(!failed->horizontalScrollBar()->isVisible());
        const QList<QWidget *> rows = failed->findChildren<QWidget *>(QStringLiteral("page3ResultFileRow"));
        QCOMPARE(rows.size(), 2);
        for (QWidget *row : rows) {
            const QRect inList(row->mapTo(failed->viewport(), QPoint(0, 0)), row->size());
            QVERIFY2(inList.right() < failed->viewport()->width(), qPrintable(QString::number(inList.right())));
        }
        auto *path = rows[0]->findChild<ElidedLabel *>(QStringLiteral("page3ResultFilePath"));
        QVERIFY(path);
        QVERIFY(path->text().contains(QChar(0x2026)));
        QVERIFY(path->text().startsWith(QStringLiteral("Media")));
        QVERIFY(path->text().endsWith(QStringLiteral("end.mov")));
        QVERIFY(path->fontMetrics().horizontalAdvance(path->text()) <= path->width());
        auto *longError = rows[0]->findChild<LineLimitedLabel *>(QStringLiteral("page3ResultFileError"));
        QVERIFY(longError);
        QCOMPARE(longError->shownLineCount(), 2);
        QVERIFY(longError->text().endsWith(QChar(0x2026)));
        QVERIFY(longError->height() >= 2 * longError->fontMetrics().lineSpacing());
        for (const QString &line : longError->text().split(u'\n'))
            QVERIFY(longError->fontMetrics().horizontalAdvance(line) <= longError->width());
        // The error is drawn, in orange, where the label is.
        QVERIFY(pixelsNear(picture, areaIn(sheet, *longError, picture.devicePixelRatio()), kindcolors::orange()) > 20);
        auto *shortError = rows[1]->findChild<LineLimitedLabel *>(QStringLiteral("page3ResultFileError"));
        QVERIFY(shortError);
        QCOMPARE(shortError->shownLineCount(), 1);
        QCOMPARE(shortError->text(), QStringLiteral("No space left"));
        // The row's texts follow the size.
        QVERIFY2(std::abs(path->font().pointSizeF() - page.font().pointSizeF() * textStyleFactor(TextStyle::caption2)) < 0.1,
                 qPrintable(QString::number(path->font().pointSizeF())));
#ifdef RC_ARTEFACT_DIR
        picture.save(QStringLiteral(RC_ARTEFACT_DIR "/result-sheet-%1.png").arg(QTest::currentDataTag()));
#endif
    }

    // The succeeded list opens on a click; the failed and undone ones start open.
    void listsFold()
    {
        Data data = partialRun();
        data.cancelledItems = {fileRow(QStringLiteral("c.mov"))};
        TransferResultSheet sheet(data, {}, {}, nullptr);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        auto *succeeded = sheet.findChild<QScrollArea *>(QStringLiteral("page3ResultSucceededItems"));
        auto *failed = sheet.findChild<QScrollArea *>(QStringLiteral("page3ResultFailedItems"));
        auto *undone = sheet.findChild<QScrollArea *>(QStringLiteral("page3ResultNotDoneItems"));
        QVERIFY(succeeded && failed && undone);
        QVERIFY(!succeeded->isVisible());
        QVERIFY(failed->isVisible());
        QVERIFY(undone->isVisible());
        auto *error = failed->findChild<LineLimitedLabel *>(QStringLiteral("page3ResultFileError"));
        QVERIFY(error);
        QCOMPARE(error->fullText(), QStringLiteral("No space left"));
        QTest::mouseClick(sheet.findChild<QToolButton *>(QStringLiteral("page3ResultSucceededToggle")),
                          Qt::LeftButton);
        QVERIFY(succeeded->isVisible());
        QCOMPARE(succeeded->findChildren<QWidget *>(QStringLiteral("page3ResultFileRow")).size(), 1);
        // A row without an error has its name and place only.
        QVERIFY(!succeeded->findChild<QWidget *>(QStringLiteral("page3ResultFileError")));
        QTest::mouseClick(sheet.findChild<QToolButton *>(QStringLiteral("page3ResultFailedToggle")), Qt::LeftButton);
        QVERIFY(!failed->isVisible());
    }

    // The reveal button hands the destination to the file manager: a folder
    // opens, a library is shown selected in its folder, and a run with no
    // destination offers no button.
    void revealHandsTheDestinationToTheFileManager_data()
    {
        QTest::addColumn<Data>("data");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<QStringList>("revealed");
        Data toFolder = moveWithRepointedLinks();
        toFolder.destinationURL = QStringLiteral("/Volumes/Media/Archive");
        toFolder.destinationIcon = Data::DestinationIcon::folder(Data::FolderTint::indigo);
        QTest::newRow("folder") << toFolder << QStringList{"/Volumes/Media/Archive"} << QStringList{};
        Data toLibrary = embedWithDeletions();
        QTest::newRow("library") << toLibrary << QStringList{} << QStringList{"/Volumes/Media/L.fcpbundle"};
        Data nowhere = moveWithRepointedLinks();
        nowhere.destinationURL = std::nullopt;
        QTest::newRow("no destination") << nowhere << QStringList{} << QStringList{};
    }
    void revealHandsTheDestinationToTheFileManager()
    {
        QFETCH(Data, data);
        QFETCH(QStringList, opened);
        QFETCH(QStringList, revealed);
        QStringList didOpen;
        QStringList didReveal;
        const FileManagerRequests files{[&](const QString &path) { didReveal.append(path); },
                                     [&](const QString &path) { didOpen.append(path); }};
        TransferResultSheet sheet(data, {}, files, nullptr);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        auto *reveal = sheet.findChild<QPushButton *>(QStringLiteral("page3ResultReveal"));
        QCOMPARE(reveal != nullptr, data.destinationURL.has_value());
        if (reveal)
            QTest::mouseClick(reveal, Qt::LeftButton);
        QCOMPARE(didOpen, opened);
        QCOMPARE(didReveal, revealed);
    }

    // The re-analysis row goes when the re-analysis ends; the sheet stays.
    void reanalysisRowFollowsTheRun()
    {
        bool running = true;
        TransferResultSheet sheet(embedWithDeletions(), [&] { return running; }, {}, nullptr);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        auto *row = sheet.findChild<QWidget *>(QStringLiteral("page3ResultReanalysis"));
        QVERIFY(row->isVisible());
        running = false;
        sheet.refreshReanalysis();
        QVERIFY(!row->isVisible());
        QVERIFY(sheet.isVisible());
    }
};

QTEST_MAIN(TestResultSheet)
#include "tst_resultsheet.moc"
