#include "model/TransferActivityState.h"

#include <QSignalSpy>
#include <QtTest>

using namespace rc;

class TestTransferActivityState : public QObject
{
    Q_OBJECT

private slots:
    void startsIdle()
    {
        const TransferActivityState state;
        QVERIFY(!state.activeTransferState());
        QVERIFY(state.fileStatusUpdates().isEmpty());
    }

    void everyAssignmentNotifies()
    {
        TransferActivityState state;
        QSignalSpy active(&state, &TransferActivityState::activeTransferStateChanged);
        QSignalSpy files(&state, &TransferActivityState::fileStatusUpdatesChanged);

        const ActiveTransferState run = ActiveTransferState::started(
            QUuid::createUuid(), QStringLiteral("Drive/Exports"), 100, QDateTime::currentDateTimeUtc());
        state.setActiveTransferState(run);
        state.setActiveTransferState(run); // the same value again still notifies
        QCOMPARE(active.count(), 2);
        QCOMPARE(state.activeTransferState(), std::optional(run));

        const QUuid file = QUuid::createUuid();
        state.setFileStatusUpdates({{file, TransferFileStatus::failed(QStringLiteral("disk full"))}});
        QCOMPARE(files.count(), 1);
        QCOMPARE(active.count(), 2);
        QCOMPARE(state.fileStatusUpdates().value(file).kind, TransferFileStatus::Kind::failed);
        QCOMPARE(state.fileStatusUpdates().value(file).error, QStringLiteral("disk full"));

        // End of the run: both go back to their idle values, with notice.
        state.setActiveTransferState(std::nullopt);
        state.setFileStatusUpdates({});
        QCOMPARE(active.count(), 3);
        QCOMPARE(files.count(), 2);
        QVERIFY(!state.activeTransferState());
        QVERIFY(state.fileStatusUpdates().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestTransferActivityState)
#include "tst_transferactivitystate.moc"
