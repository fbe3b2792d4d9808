#include "../page3/Page3Testing.h"
#include "Page3ScreenTesting.h"

#include "core/Localizable.h"
#include "pages/management/Page3DestinationFolders.h"
#include "pages/management/Page3ExternalMoves.h"
#include "pages/management/views/AffectedLibrariesConfirmSheet.h"
#include "ui/ElidedLabel.h"
#include "ui/FileIcons.h"
#include "pages/management/views/ExternalToExternalPanel.h"
#include "pages/management/views/Page3ViewRules.h"
#include "pages/management/views/TransferSheet.h"
#include "ui/ElidedLabel.h"
#include "ui/KindColors.h"
#include "ui/ShellColors.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace rc;
using namespace rc::test;
using namespace rc::page3;

namespace {

AffectedLibrariesConfirmData confirmData(int libraries, const QString &destination = QStringLiteral("Archive"))
{
    AffectedLibrariesConfirmData data;
    data.id = QUuid::createUuid();
    data.destinationId = QUuid::createUuid();
    data.destinationName = destination;
    data.totalItemCount = 3;
    for (int i = 0; i < libraries; ++i)
        data.affected.append({QStringLiteral("/Volumes/Work/Library %1.fcpbundle").arg(i + 1), i + 1});
    return data;
}

QColor textColourOf(const QLabel *label)
{
    return label->palette().color(QPalette::WindowText);
}

QString modeName(TransferMode mode)
{
    return mode == TransferMode::move ? "move" : mode == TransferMode::relocate ? "relocate" : "backup";
}

} // namespace

class TestAffectedLibraries : public QObject
{
    Q_OBJECT

    int primary = 0;
    FileIcons m_icons;
    int cancel = 0;

    std::unique_ptr<AffectedLibrariesConfirmSheet> sheetFor(const AffectedLibrariesConfirmData &data, TransferMode mode)
    {
        auto sheet = std::make_unique<AffectedLibrariesConfirmSheet>(
            data, mode, m_icons, [this] { ++primary; }, [this] { ++cancel; });
        sheet->show();
        return sheet;
    }

private slots:
    void init()
    {
        primary = 0;
        cancel = 0;
    }

    // What Return and Escape do: a move (which takes the files out of their
    // folder for good) is confirmed by a click only, with or without
    // affected libraries; the copy modes take Return; Escape cancels always.
    void keys_data()
    {
        QTest::addColumn<TransferMode>("mode");
        QTest::addColumn<int>("libraries");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("primaryCalls");
        QTest::addColumn<int>("cancelCalls");
        for (int libraries : {0, 2}) {
            const QString with = libraries ? "with libraries" : "no library";
            QTest::addRow("move, %s: return cancels", qPrintable(with))
                << TransferMode::move << libraries << int(Qt::Key_Return) << 0 << 1;
            QTest::addRow("move, %s: enter cancels", qPrintable(with))
                << TransferMode::move << libraries << int(Qt::Key_Enter) << 0 << 1;
            QTest::addRow("move, %s: escape cancels", qPrintable(with))
                << TransferMode::move << libraries << int(Qt::Key_Escape) << 0 << 1;
            for (TransferMode copy : {TransferMode::backup, TransferMode::relocate}) {
                QTest::addRow("%s, %s: return proceeds", qPrintable(modeName(copy)), qPrintable(with))
                    << copy << libraries << int(Qt::Key_Return) << 1 << 0;
                QTest::addRow("%s, %s: escape cancels", qPrintable(modeName(copy)), qPrintable(with))
                    << copy << libraries << int(Qt::Key_Escape) << 0 << 1;
            }
        }
        QTest::newRow("move: a letter does nothing") << TransferMode::move << 2 << int(Qt::Key_A) << 0 << 0;
    }
    void keys()
    {
        QFETCH(TransferMode, mode);
        QFETCH(int, libraries);
        QFETCH(int, key);
        QFETCH(int, primaryCalls);
        QFETCH(int, cancelCalls);
        auto sheet = sheetFor(confirmData(libraries), mode);
        // Focus on the primary button changes nothing: the bar routes the keys.
        sheet->buttonBar()->primaryButton()->setFocus();
        QTest::keyClick(sheet.get(), Qt::Key(key));
        QCOMPARE(primary, primaryCalls);
        QCOMPARE(cancel, cancelCalls);
        // The default button as drawn follows the key: Cancel for a move.
        QCOMPARE(sheet->buttonBar()->defaultButton(), mode == TransferMode::move ? sheet->buttonBar()->cancelButton()
                                                                                 : sheet->buttonBar()->primaryButton());
        // A click always confirms, and the primary is never disabled.
        QVERIFY(sheet->buttonBar()->primaryButton()->isEnabled());
        QTest::mouseClick(sheet->buttonBar()->primaryButton(), Qt::LeftButton);
        QCOMPARE(primary, primaryCalls + 1);
    }

    // The sheet per mode, with and without affected libraries.
    void content_data()
    {
        QTest::addColumn<TransferMode>("mode");
        QTest::addColumn<int>("libraries");
        for (TransferMode mode : {TransferMode::move, TransferMode::backup, TransferMode::relocate})
            for (int libraries : {0, 1, 3})
                QTest::addRow("%s, %d libraries", qPrintable(modeName(mode)), libraries) << mode << libraries;
    }
    void content()
    {
        QFETCH(TransferMode, mode);
        QFETCH(int, libraries);
        auto sheet = sheetFor(confirmData(libraries, QStringLiteral("Archive 2")), mode);
        const bool move = mode == TransferMode::move;
        QCOMPARE(sheet->scaffold()->titleLabel()->text(),
                 move ? localized("page3_external_confirm_title")
                      : localized("page3_external_confirm_title_copy"));
        QVERIFY(sheet->scaffold()->subtitleLabel()->text().contains("Archive 2"));
        QVERIFY(sheet->scaffold()->subtitleLabel()->text().contains("3"));
        QCOMPARE(sheet->scaffold()->width(), 540);
        if (libraries == 0) {
            // Only the green line: no count, no list, no note, in every mode.
            QVERIFY(sheet->noAffectedLine() && sheet->noAffectedLine()->isVisible());
            QVERIFY(!sheet->countLine());
            QVERIFY(!sheet->libraryList());
            QVERIFY(!sheet->modeNote());
            return;
        }
        QVERIFY(!sheet->noAffectedLine());
        QCOMPARE(textColourOf(sheet->countLine()), kindcolors::orange()); // orange in every mode
        QVERIFY(sheet->countLine()->text().contains(QString::number(libraries)));
        QCOMPARE(textColourOf(sheet->modeNote()), move ? kindcolors::red() : shellcolors::secondaryText());
        QCOMPARE(sheet->modeNote()->text(),
                 move ? localized("page3_external_irreversible_warning") : localized("page3_external_relink_note"));
        const QList<QWidget *> rows = sheet->libraryList()->widget()->findChildren<QWidget *>("affectedLibraryRow");
        QCOMPARE(rows.size(), libraries);
        for (int i = 0; i < libraries; ++i) {
            // The bundle's name without ".fcpbundle", its own count beside it.
            QCOMPARE(rows[i]->findChild<ElidedLabel *>("affectedLibraryName")->fullText(),
                     QStringLiteral("Library %1").arg(i + 1));
            QVERIFY(rows[i]->findChild<QLabel *>("affectedLibraryCount")->text().contains(QString::number(i + 1)));
        }
    }

    // A library whose name has a dot of its own loses only the extension;
    // a long name is shortened in the middle, keeping both ends.
    void libraryNames()
    {
        AffectedLibrariesConfirmData data = confirmData(0);
        data.affected = {{"/Volumes/Work/Show.v2.fcpbundle", 1},
                         {"/Volumes/Work/" + QString(60, u'A') + " middle " + QString(60, u'Z') + ".fcpbundle", 2}};
        auto sheet = sheetFor(data, TransferMode::relocate);
        const QList<ElidedLabel *> names = sheet->libraryList()->widget()->findChildren<ElidedLabel *>();
        QCOMPARE(names[0]->fullText(), "Show.v2");
        QVERIFY(names[1]->text().startsWith("AAA"));
        QVERIFY(names[1]->text().endsWith("ZZZ"));
        QVERIFY(names[1]->text().contains(u'…'));
    }

    // More libraries than fit in 180 points scroll inside the list; the
    // buttons stay on the sheet.
    void longListScrolls()
    {
        auto sheet = sheetFor(confirmData(30), TransferMode::move);
        QVERIFY(sheet->libraryList()->height() <= 180);
        QVERIFY(sheet->libraryList()->verticalScrollBar()->maximum() > 0);
        auto few = sheetFor(confirmData(2), TransferMode::move);
        QCOMPARE(few->libraryList()->verticalScrollBar()->maximum(), 0);
        QVERIFY(sheet->buttonBar()->primaryButton()->isVisible());
        QVERIFY(sheet->height() < 600);
    }

    // A mode changed while the sheet is up redraws it, Return included.
    void modeChangeRedraws()
    {
        auto sheet = sheetFor(confirmData(2), TransferMode::move);
        sheet->setMode(TransferMode::backup);
        QCOMPARE(textColourOf(sheet->modeNote()), shellcolors::secondaryText());
        QCOMPARE(sheet->scaffold()->titleLabel()->text(),
                 localized("page3_external_confirm_title_copy"));
        QTest::keyClick(sheet.get(), Qt::Key_Return);
        QCOMPARE(primary, 1);
        sheet->setMode(TransferMode::move);
        QCOMPARE(textColourOf(sheet->modeNote()), kindcolors::red());
        QTest::keyClick(sheet.get(), Qt::Key_Return);
        QCOMPARE(primary, 1);
        QCOMPARE(cancel, 1);
    }

    // Through the panel and the page model on two real folders: a move with
    // no other library linking asks first; Return there cancels and drops
    // the conflict choices; a click on Proceed moves the files that were
    // not skipped, and the sheet goes when the run begins.
    void moveAsksThroughThePanel_data()
    {
        QTest::addColumn<TransferMode>("mode");
        QTest::addColumn<bool>("linked"); // another library links to a.mov
        QTest::addColumn<bool>("asks");
        QTest::newRow("move another library sees asks") << TransferMode::move << true << true;
        QTest::newRow("move no other library sees starts") << TransferMode::move << false << false;
        QTest::newRow("relocate with no library starts") << TransferMode::relocate << false << false;
        QTest::newRow("backup starts") << TransferMode::backup << true << false;
    }
    void moveAsksThroughThePanel()
    {
        QFETCH(TransferMode, mode);
        QFETCH(bool, linked);
        QFETCH(bool, asks);
        Page3Rig rig;
        Page3ViewModel &model = *rig.model;
        const QString from = rig.media + "/Footage";
        const QString to = rig.backup + "/Archive";
        QDir().mkpath(from);
        QDir().mkpath(to);
        Page3ExternalDestination destination;
        destination.id = QUuid::createUuid();
        destination.name = "Archive";
        destination.url = to;
        destination.lastKnownPath = to;
        destination.isAccessible = true;
        for (const QString &name : {QStringLiteral("a.mov"), QStringLiteral("b.mov")}) {
            QFile file(from + "/" + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(name.toUtf8());
            file.close();
            destination.assignedItems.append(
                ExternalTransferItem::queued({QUuid::createUuid(), file.fileName(), name, 5, {}, std::nullopt}));
        }
        const QUuid skipped = destination.assignedItems[1].id;
        if (linked) {
            const QString other = rig.env.root() + "/Other.fcpbundle";
            rig.store.saveLibraryData(
                other, libraryRecord(other, {}, {linkFile(other + "/Day.fcpevent/Original Media/a.mov", from + "/a.mov")}));
        }
        model.destinationFolders().setExternalDestinations({destination});
        model.externalMoves().setExternalTransferMode(mode);
        ExternalToExternalPanel panel(model, screenServicesOf(model));
        panel.show();
        QSignalSpy asked(&model.externalMoves(), &Page3ExternalMoves::affectedLibrariesConfirmChanged);
        QSignalSpy finished(&model.externalMoves(), &Page3ExternalMoves::externalTransferFinished);
        model.externalMoves().prepareExternalTransfer(destination.id, mode, {{skipped, ConflictResolution::skip}});
        if (!asks) {
            QVERIFY(reached(finished, 1));
            QVERIFY(!panel.confirmSheet());
            return;
        }
        QVERIFY(reached(asked, 1));
        QPointer<AffectedLibrariesConfirmSheet> sheet = panel.confirmSheet();
        QVERIFY(sheet && sheet->isVisible());
        QCOMPARE(sheet->data().affected.size(), 1);
        QCOMPARE(sheet->data().totalItemCount, 1);
        QCOMPARE(model.externalMoves().pendingExternalResolutions().size(), 1);
        QTest::keyClick(sheet, Qt::Key_Return);
        QVERIFY(!model.externalMoves().affectedLibrariesConfirm());
        QVERIFY(model.externalMoves().pendingExternalResolutions().isEmpty());
        QTRY_VERIFY(!sheet); // deleted on close: a marker, not a wait
        QVERIFY(QFile::exists(from + "/a.mov"));

        model.externalMoves().prepareExternalTransfer(destination.id, mode, {{skipped, ConflictResolution::skip}});
        QVERIFY(reached(asked, 3));
        sheet = panel.confirmSheet();
        QVERIFY(sheet);
        QTest::mouseClick(sheet->buttonBar()->primaryButton(), Qt::LeftButton);
        QVERIFY(!model.externalMoves().affectedLibrariesConfirm());
        QVERIFY(reached(finished, 1));
        QTRY_VERIFY(!sheet);
        QVERIFY(!QFile::exists(from + "/a.mov"));
        QVERIFY(QFile::exists(to + "/a.mov"));
        QVERIFY(QFile::exists(from + "/b.mov")); // skipped in the conflict sheet
    }
};

QTEST_MAIN(TestAffectedLibraries)
#include "tst_affectedlibraries.moc"
