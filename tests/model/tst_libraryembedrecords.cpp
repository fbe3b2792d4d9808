#include "model/ActiveTransfer.h"
#include "model/AtomicBool.h"
#include "model/LibraryEmbedMode.h"
#include "model/LibraryEmbedQueueState.h"
#include "model/LibraryEmbedRejectSummary.h"

#include <QtTest>

#include <QThread>

using namespace rc;

Q_DECLARE_METATYPE(rc::ActiveTransfer)
Q_DECLARE_METATYPE(rc::LibraryEmbedRejectReason)

class TestLibraryEmbedRecords : public QObject
{
    Q_OBJECT

private slots:
    void embedModeTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<LibraryEmbedMode>>("mode");
        QTest::newRow("copy") << "copy" << std::optional(LibraryEmbedMode::copy);
        QTest::newRow("moveAndDelete") << "moveAndDelete" << std::optional(LibraryEmbedMode::moveAndDelete);
        QTest::newRow("move") << "move" << std::optional<LibraryEmbedMode>();
        QTest::newRow("Copy") << "Copy" << std::optional<LibraryEmbedMode>();
    }
    void embedModeTexts()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<LibraryEmbedMode>, mode);
        QCOMPARE(libraryEmbedModeFromText(text), mode);
        if (mode)
            QCOMPARE(libraryEmbedModeText(*mode), text);
    }

    void activeTransferEquality_data()
    {
        QTest::addColumn<ActiveTransfer>("a");
        QTest::addColumn<ActiveTransfer>("b");
        QTest::addColumn<bool>("equal");
        const QUuid one = QUuid::createUuid(), two = QUuid::createUuid();
        QTest::newRow("same case, same id") << ActiveTransfer::libraryToExternal(one)
                                            << ActiveTransfer::libraryToExternal(one) << true;
        QTest::newRow("same case, other id") << ActiveTransfer::externalToExternal(one)
                                             << ActiveTransfer::externalToExternal(two) << false;
        QTest::newRow("other case, same id") << ActiveTransfer::libraryToExternal(one)
                                             << ActiveTransfer::externalToExternal(one) << false;
        QTest::newRow("none equals none") << ActiveTransfer::none() << ActiveTransfer::none() << true;
        QTest::newRow("embed run equals embed run") << ActiveTransfer::externalToLibrary()
                                                    << ActiveTransfer::externalToLibrary() << true;
        QTest::newRow("none is not the embed run") << ActiveTransfer::none() << ActiveTransfer::externalToLibrary()
                                                   << false;
    }
    void activeTransferEquality()
    {
        QFETCH(ActiveTransfer, a);
        QFETCH(ActiveTransfer, b);
        QFETCH(bool, equal);
        QCOMPARE(a == b, equal);
        QCOMPARE(b == a, equal);
    }

    void cancelFlagIsSeenAcrossThreads()
    {
        const std::shared_ptr<AtomicBool> flag = AtomicBool::make();
        QVERIFY(!flag->value());
        std::unique_ptr<QThread> writer(QThread::create([flag] { flag->setValue(true); }));
        writer->start();
        QVERIFY(writer->wait(5000));
        bool seen = false;
        std::unique_ptr<QThread> reader(QThread::create([flag, &seen] { seen = flag->value(); }));
        reader->start();
        QVERIFY(reader->wait(5000));
        QVERIFY(seen);
    }

    void rejectSummaryTotal()
    {
        LibraryEmbedRejectSummary summary;
        QCOMPARE(summary.totalCount(), 0);
        summary.counts.insert(LibraryEmbedRejectReason::notSymlink, 2);
        summary.counts.insert(LibraryEmbedRejectReason::alreadyQueued, 3);
        QCOMPARE(summary.totalCount(), 5);
        QCOMPARE(LibraryEmbedRejectSummary::countTextKey(), QStringLiteral("library_embed_rejected_count %lld"));
    }

    void rejectReasonKeys_data()
    {
        QTest::addColumn<LibraryEmbedRejectReason>("reason");
        QTest::addColumn<QString>("key");
        using R = LibraryEmbedRejectReason;
        QTest::newRow("notSymlink") << R::notSymlink << "library_embed_reject_not_symlink";
        QTest::newRow("noTarget") << R::noTarget << "library_embed_reject_no_target";
        QTest::newRow("targetMissing") << R::targetMissing << "library_embed_reject_target_missing";
        QTest::newRow("notUnderOriginalMedia") << R::notUnderOriginalMedia
                                               << "library_embed_reject_not_under_original_media";
        QTest::newRow("targetAlreadyInsideLibrary") << R::targetAlreadyInsideLibrary
                                                    << "library_embed_reject_target_inside_library";
        QTest::newRow("alreadyQueued") << R::alreadyQueued << "library_embed_reject_already_queued";
        QTest::newRow("externalStorageUnsupported") << R::externalStorageUnsupported
                                                    << "library_embed_external_unsupported";
    }
    void rejectReasonKeys()
    {
        QFETCH(LibraryEmbedRejectReason, reason);
        QFETCH(QString, key);
        QCOMPARE(rejectReasonMessageKey(reason), key);
    }

    void newQueueStateAndItem()
    {
        const LibraryEmbedQueueState state;
        QVERIFY(state.queue.isEmpty());
        QVERIFY(state.runState.kind == FolderTransferState::Kind::idle);
        QVERIFY(state.isExpanded);
        QCOMPARE(state.embedMode, LibraryEmbedMode::copy);

        FCPMediaFile f;
        f.id = QUuid::createUuid();
        const LibraryEmbedQueueItem item = LibraryEmbedQueueItem::queued(f);
        QCOMPARE(item.id, f.id);
        QVERIFY(item.status.kind == TransferFileStatus::Kind::pending);
    }
};

QTEST_GUILESS_MAIN(TestLibraryEmbedRecords)
#include "tst_libraryembedrecords.moc"
