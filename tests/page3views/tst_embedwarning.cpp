// The warning before a move-and-delete embed: its keys, what it shows for
// red and yellow files, how the panel host presents it, and what a confirmed
// run does to the files on two volumes.
#include "../page3/Page3Testing.h"
#include "Page3ScreenTesting.h"

#include "pages/management/Page3EmbedQueue.h"
#include "pages/management/Page3EmbedRun.h"
#include "pages/management/Page3LoadPipeline.h"
#include "pages/management/views/DestinationPanelHost.h"
#include "pages/management/views/EmbedDeletionWarningSheet.h"
#include "platform/EntryIdentity.h"
#include "support/BundleBuilder.h"
#include "ui/KindColors.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace rc;
using namespace rc::test;
using namespace rc::page3;

namespace {

EmbedDeletionWarning warningOf(int red, int yellow, const QStringList &libraries = {QStringLiteral("Other")})
{
    EmbedDeletionWarning warning;
    warning.id = QUuid::createUuid();
    warning.libraryURL = QStringLiteral("/Libraries/Main.fcpbundle");
    warning.libraryDisplayName = QStringLiteral("Main");
    for (int i = 0; i < red; ++i)
        warning.red.append({QUuid::createUuid(), QStringLiteral("only %1.mov").arg(i),
                            QStringLiteral("/Volumes/Media/Clips/only %1.mov").arg(i), libraries});
    for (int i = 0; i < yellow; ++i)
        warning.yellow.append({QUuid::createUuid(), QStringLiteral("copied %1.mov").arg(i),
                               QStringLiteral("/Volumes/Media/Clips/copied %1.mov").arg(i), libraries,
                               QStringLiteral("/Volumes/Backup/copied %1.mov").arg(i)});
    return warning;
}

// The hue a symbol label was drawn in: its most saturated pixel.
QColor symbolColour(const QLabel *label)
{
    const QImage image = label->pixmap().toImage();
    QColor best;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > 200 && (!best.isValid() || c.hsvSaturation() > best.hsvSaturation()))
                best = c;
        }
    return best;
}

bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 40;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class TestEmbedWarning : public QObject
{
    Q_OBJECT

    std::unique_ptr<Page3Rig> rig;
    int confirmed = 0;
    int cancelled = 0;

    std::unique_ptr<EmbedDeletionWarningSheet> sheetFor(const EmbedDeletionWarning &warning)
    {
        auto sheet = std::make_unique<EmbedDeletionWarningSheet>(
            warning, [this] { ++confirmed; }, [this] { ++cancelled; });
        sheet->show();
        return sheet;
    }

private slots:
    void init()
    {
        rig = std::make_unique<Page3Rig>();
        confirmed = cancelled = 0;
    }
    void cleanup() { rig.reset(); }

    // Proceeding deletes external files whatever the sheet lists: Return and
    // Enter cancel as Escape does, and only a click proceeds.
    void warningKeys_data()
    {
        QTest::addColumn<int>("red");
        QTest::addColumn<int>("yellow");
        QTest::addColumn<int>("key");
        QTest::newRow("red only, return") << 1 << 0 << int(Qt::Key_Return);
        QTest::newRow("yellow only, return") << 0 << 1 << int(Qt::Key_Return);
        QTest::newRow("both, enter") << 2 << 2 << int(Qt::Key_Enter);
        QTest::newRow("neither, return") << 0 << 0 << int(Qt::Key_Return);
        QTest::newRow("red only, escape") << 1 << 0 << int(Qt::Key_Escape);
        QTest::newRow("yellow only, escape") << 0 << 1 << int(Qt::Key_Escape);
    }
    void warningKeys()
    {
        QFETCH(int, red);
        QFETCH(int, yellow);
        QFETCH(int, key);
        auto sheet = sheetFor(warningOf(red, yellow));
        QCOMPARE(sheet->buttonBar()->defaultButton(), sheet->buttonBar()->cancelButton());
        QVERIFY(sheet->buttonBar()->cancelButton()->isDefault());
        QVERIFY(!sheet->buttonBar()->primaryButton()->isDefault());
        // Focus on the primary button changes nothing.
        sheet->buttonBar()->primaryButton()->setFocus();
        QTest::keyClick(sheet.get(), Qt::Key(key));
        QCOMPARE(confirmed, 0);
        QCOMPARE(cancelled, 1);
        QTest::mouseClick(sheet->buttonBar()->primaryButton(), Qt::LeftButton);
        QCOMPARE(confirmed, 1);
    }

    // Red files above yellow ones, the red look while any file is red, a
    // replacement line on yellow cards only, the libraries joined.
    void warningContent_data()
    {
        QTest::addColumn<int>("red");
        QTest::addColumn<int>("yellow");
        QTest::newRow("red and yellow") << 1 << 2;
        QTest::newRow("yellow only") << 0 << 1;
        QTest::newRow("red only") << 2 << 0;
        QTest::newRow("neither") << 0 << 0;
    }
    void warningContent()
    {
        QFETCH(int, red);
        QFETCH(int, yellow);
        auto sheet = sheetFor(warningOf(red, yellow, {"Alpha", "Beta", "Gamma"}));
        auto *redBox = sheet->findChild<QWidget *>("embedWarningRed");
        auto *yellowBox = sheet->findChild<QWidget *>("embedWarningYellow");
        QCOMPARE(bool(redBox), red > 0);
        QCOMPARE(bool(yellowBox), yellow > 0);
        if (redBox) {
            QCOMPARE(redBox->findChildren<QWidget *>("embedWarningCard").size(), red);
            QVERIFY(redBox->findChildren<QLabel *>("embedWarningReplacement").isEmpty());
            // The caption says that these external files stay.
            QVERIFY(redBox->findChild<QLabel *>("embedWarningRedCaption")->text().contains("kept"));
        }
        if (yellowBox) {
            QCOMPARE(yellowBox->findChildren<QLabel *>("embedWarningReplacement").size(), yellow);
            QVERIFY(yellowBox->findChild<QLabel *>("embedWarningReplacement")->text().contains("copied 0.mov"));
        }
        if (redBox && yellowBox)
            QVERIFY(redBox->geometry().bottom() < yellowBox->geometry().top());
        for (QLabel *libraries : sheet->findChildren<QLabel *>("embedWarningLibraries"))
            QVERIFY(libraries->text().endsWith("Alpha, Beta, Gamma"));
        const QColor expected = red > 0 ? kindcolors::red() : kindcolors::orange();
        QVERIFY(near(symbolColour(sheet->findChild<QLabel *>("sheetIcon")), expected));
        const QString primaryStyle = sheet->buttonBar()->primaryButton()->styleSheet();
        QCOMPARE(primaryStyle.contains(kindcolors::red().name()), red > 0);
        QVERIFY(sheet->buttonBar()->primaryButton()->isEnabled());
        QVERIFY(sheet->buttonBar()->cancelButton()->isVisible());
    }

    // Many cards scroll inside the capped area; the buttons stay on screen.
    void manyCardsScroll()
    {
        auto sheet = sheetFor(warningOf(12, 12));
        QApplication::processEvents();
        QVERIFY(sheet->scrollArea()->height() <= 260 * 2);
        QVERIFY(sheet->scrollArea()->verticalScrollBar()->maximum() > 0);
        QVERIFY(sheet->buttonBar()->primaryButton()->isVisible());
        QVERIFY(sheet->rect().contains(
            sheet->buttonBar()->primaryButton()->mapTo(sheet.get(), QPoint(0, 0))));
        const QImage image = sheet->grab().toImage();
#ifdef RC_ARTEFACT_DIR
        QDir().mkpath(QStringLiteral(RC_ARTEFACT_DIR));
        image.save(QStringLiteral(RC_ARTEFACT_DIR "/embed-deletion-warning.png"));
#endif
        QVERIFY(!image.isNull());
    }

    // The host shows the sheet for a published warning; cancelling clears
    // the model's warning, which closes it, and a replaced warning gets a
    // sheet of its own.
    void hostPresentsTheWarning()
    {
        DestinationPanelHost host(*rig->model, screenServicesOf(*rig->model), []() -> Page3DropActions & { qFatal("no drop in this test"); });
        host.show();
        QVERIFY(!host.findChild<EmbedDeletionWarningSheet *>());
        rig->model->embedQueue().setEmbedDeletionWarning(warningOf(1, 0));
        QPointer<EmbedDeletionWarningSheet> sheet = host.findChild<EmbedDeletionWarningSheet *>();
        QVERIFY(sheet);
        QVERIFY(sheet->isVisible());
        QTest::keyClick(sheet.data(), Qt::Key_Return);
        QVERIFY(!rig->model->embedQueue().embedDeletionWarning());
        QTRY_VERIFY(!sheet);

        rig->model->embedQueue().setEmbedDeletionWarning(warningOf(1, 0));
        sheet = host.findChild<EmbedDeletionWarningSheet *>();
        QVERIFY(sheet);
        rig->model->embedQueue().setEmbedDeletionWarning(warningOf(0, 1));
        QTRY_VERIFY(!sheet);
        const QList<EmbedDeletionWarningSheet *> sheets = host.findChildren<EmbedDeletionWarningSheet *>();
        QCOMPARE(sheets.size(), 1);
        QVERIFY(sheets[0]->findChild<QWidget *>("embedWarningYellow"));
    }

    // Library A queues its links to files on "Media" for move and delete;
    // library B links to them too. A file with no other copy (red) is
    // embedded and stays for B; one with a copy on "Backup" (yellow) leaves
    // its folder, unless that copy is gone by then or is the file itself.
    void confirmedRunOnTwoVolumes_data()
    {
        QTest::addColumn<QString>("redCase");    // stored: B is in the store; indexed: only the index knows B
        QTest::addColumn<QString>("yellowCopy"); // there, gone (removed after the warning), same (an alias)
        QTest::addColumn<bool>("yellowStays");
        QTest::newRow("B stored, copy there") << "stored" << "there" << false;
        QTest::newRow("B known to the index only") << "indexed" << "there" << false;
        QTest::newRow("the copy gone before the deletion") << "stored" << "gone" << true;
        QTest::newRow("the copy is the file under another name") << "stored" << "same" << true;
    }
    void confirmedRunOnTwoVolumes()
    {
        QFETCH(QString, redCase);
        QFETCH(QString, yellowCopy);
        QFETCH(bool, yellowStays);
        Page3ViewModel &model = *rig->model;
        const QString parent = rig->env.root() + "/Libraries";
        const QString red = rig->media + "/Clips/red.mov";
        const QString yellow = rig->media + "/Clips/yellow.mov";
        writeFile(red, QByteArray("red").repeated(3000));
        writeFile(yellow, QByteArray("yellow").repeated(3000));
        QString copy = rig->backup + "/Copies/yellow.mov";
        if (yellowCopy == "same") {
            // A folder on Backup that is the clips folder under another name.
            QDir().mkpath(rig->backup + "/Copies");
            QVERIFY(QFile::link(rig->media + "/Clips", rig->backup + "/Copies/Alias"));
            copy = rig->backup + "/Copies/Alias/yellow.mov";
        } else {
            writeFile(copy, QByteArray("yellow").repeated(3000));
        }

        BundleBuilder a(parent, "A.fcpbundle");
        a.event("Day").originalLink("Day", "red.mov", red).originalLink("Day", "yellow.mov", yellow);
        QList<FCPMediaFile> aLinks{linkFile(a.pathOf("Day/Original Media/red.mov"), red),
                                   linkFile(a.pathOf("Day/Original Media/yellow.mov"), yellow)};
        aLinks[0].sizeBytes = 9000;
        aLinks[1].sizeBytes = 18000;
        BundleBuilder b(parent, "B.fcpbundle");
        b.event("Day").originalLink("Day", "red.mov", red).originalLink("Day", "yellow.mov", yellow);
        const QList<FCPMediaFile> bLinks{linkFile(b.pathOf("Day/Original Media/red.mov"), red),
                                         linkFile(b.pathOf("Day/Original Media/yellow.mov"), yellow)};
        rig->store.saveLibraryData(a.path(), libraryRecord(a.path(), {}, aLinks));
        const StoredLibraryData bRecord = libraryRecord(b.path(), {}, bLinks);
        if (redCase == "stored")
            rig->store.saveLibraryData(b.path(), bRecord);
        await(rig->crossAnalysis.updateIndex(b.path(), bRecord));
        model.embedQueue().setDuplicateLocationsLookup([copy](const QString &name, qint64) {
            QList<FileLocation> found;
            if (name == "yellow.mov") {
                FileLocation location;
                location.absolutePath = copy;
                location.isAvailable = true;
                found.append(location);
            }
            return found;
        });

        DestinationPanelHost host(model, screenServicesOf(model), []() -> Page3DropActions & { qFatal("no drop in this test"); });
        host.show();
        QSignalSpy applied(&model.loadPipeline(), &Page3LoadPipeline::loadApplied);
        QSignalSpy refreshed(&model.embedQueue(), &Page3EmbedQueue::libraryEmbedStateRefreshed);
        model.loadPipeline().setSelectedLibraryURL(a.path());
        QVERIFY(reached(applied, 1));
        rig->clock.advance(Page3LoadPipeline::kPostFirstPaintDelay);
        QVERIFY(reached(refreshed, 1));
        await(model.embedQueue().checkEmbedDrop({aLinks[0].id, aLinks[1].id}));
        QCOMPARE(model.embedQueue().libraryEmbedState()->queue.size(), 2);
        LibraryEmbedQueueState state = *model.embedQueue().libraryEmbedState();
        state.embedMode = LibraryEmbedMode::moveAndDelete;
        model.embedQueue().setLibraryEmbedState(state);

        QSignalSpy checked(&model.embedQueue(), &Page3EmbedQueue::embedDeletionChecked);
        QSignalSpy finished(&model.embedRun(), &Page3EmbedRun::embedRunFinished);
        model.embedQueue().executeLibraryEmbed();
        QVERIFY(reached(checked, 1));
        QVERIFY(model.embedQueue().embedDeletionWarning());
        // A copy that is the file itself is no copy: the sheet shows it red.
        QCOMPARE(model.embedQueue().embedDeletionWarning()->red.size(), yellowCopy == "same" ? 2 : 1);
        QCOMPARE(model.embedQueue().embedDeletionWarning()->yellow.size(), yellowCopy == "same" ? 0 : 1);
        QStringList redPaths;
        for (const EmbedDeletionWarning::RedItem &item : model.embedQueue().embedDeletionWarning()->red)
            redPaths.append(item.externalPath);
        QVERIFY(redPaths.contains(red));
        auto *sheet = host.findChild<EmbedDeletionWarningSheet *>();
        QVERIFY(sheet);
        if (yellowCopy == "gone")
            QVERIFY(QFile::remove(copy));
        QTest::mouseClick(sheet->buttonBar()->primaryButton(), Qt::LeftButton);
        QVERIFY(reached(finished, 1));

        // A holds both files inside its bundle.
        for (const FCPMediaFile &link : aLinks) {
            QVERIFY2(!QFileInfo(link.url).isSymLink(), qPrintable(link.url));
            QVERIFY(QFileInfo(link.url).isFile());
        }
        QCOMPARE(QFileInfo(aLinks[0].url).size(), 9000);
        // The only copy stays, and B's link still leads to it.
        QVERIFY(QFile::exists(red));
        QVERIFY(platform::existsFollowingLinks(bLinks[0].url));
        QCOMPARE(QFile::exists(yellow), yellowStays);
        if (yellowCopy != "gone")
            QVERIFY(QFile::exists(copy));
        QCOMPARE(model.embedRun().lastEmbedSummary()->successCount, 2);
        QCOMPARE(model.embedRun().lastEmbedSummary()->deletedCount, yellowStays ? 0 : 1);
        QCOMPARE(model.embedRun().lastEmbedSummary()->keptInUseCount, yellowStays ? 2 : 1);
    }
};

QTEST_MAIN(TestEmbedWarning)
#include "tst_embedwarning.moc"
