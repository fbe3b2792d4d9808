// The library embed queue, built with the parts it reads and not the page:
// the queue of the selected library, and dropped links refused in their
// order with their messages.

#include "core/Localizable.h"
#include "page3/Page3EmbedFixture.h"
#include "support/GlobalPoolBlocker.h"

#include <QTest>

using namespace rc;
using namespace rc::test;

class TestPage3EmbedQueue : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        setLocalizationLanguage(QLocale::Korean);
        m_f = std::make_unique<Page3EmbedQueueFixture>();
    }
    void cleanup()
    {
        m_f.reset();
        setLocalizationLanguage(std::nullopt);
    }

    // The whole drop is refused by the first that holds, in this order.
    void aDropIsRefusedAsAWhole_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("key");
        QTest::newRow("a library transfer runs") << "transfer" << "library_embed_busy_other_transfer";
        QTest::newRow("an embed runs") << "embed" << "library_embed_busy_self";
        QTest::newRow("an embed runs, no library either") << "embed, no library" << "library_embed_busy_self";
        QTest::newRow("no library") << "no library" << "library_embed_subtitle_prompt";
        QTest::newRow("media kept outside the bundle") << "external" << "library_embed_external_unsupported";
    }
    void aDropIsRefusedAsAWhole()
    {
        QFETCH(QString, state);
        QFETCH(QString, key);
        Page3EmbedQueueParts &parts = m_f->rig;
        if (!state.contains("no library"))
            QVERIFY(m_f->select());
        if (state == "transfer")
            parts.transferActivity.setActiveTransfer(ActiveTransfer::libraryToExternal(QUuid::createUuid()));
        if (state.startsWith("embed"))
            parts.transferActivity.setActiveTransfer(ActiveTransfer::externalToLibrary());
        if (state == "external") {
            LibraryEmbedQueueState outside = *parts.embedQueue.libraryEmbedState();
            outside.mediaLocationIsInLibrary = false;
            parts.embedQueue.setLibraryEmbedState(outside);
        }
        m_f->drop({m_f->links[0]});
        QCOMPARE(parts.embedQueue.libraryEmbedNotice(), localized(key));
        QVERIFY(m_f->queued().isEmpty());
    }

    // Each file's first failing check, and what one drop shows for them.
    void droppedFiles_data()
    {
        QTest::addColumn<QStringList>("drop"); // link, original, broken, inside, assigned, missing
        QTest::addColumn<int>("admitted");
        QTest::addColumn<QString>("notice");       // a reason's key, or empty
        QTest::addColumn<QStringList>("summary");  // reasons counted, when two or more
        QTest::newRow("one link") << QStringList{"link"} << 1 << "" << QStringList();
        QTest::newRow("two originals") << QStringList{"original", "original2"} << 0
                                       << "library_embed_reject_not_symlink" << QStringList();
        QTest::newRow("an original and a broken link") << QStringList{"original", "broken"} << 0 << ""
                                                       << QStringList{"notSymlink", "targetMissing"};
        // Queued beside files left out: those are said, by reason.
        QTest::newRow("one admitted beside two refused") << QStringList{"link", "original", "broken"} << 1 << ""
                                                         << QStringList{"notSymlink", "targetMissing"};
        QTest::newRow("one admitted beside a broken link") << QStringList{"link", "broken"} << 1 << ""
                                                           << QStringList{"targetMissing"};
        QTest::newRow("ids the library does not have") << QStringList{"missing"} << 0 << "" << QStringList();
        QTest::newRow("a target inside the library") << QStringList{"inside"} << 0
                                                     << "library_embed_reject_target_inside_library" << QStringList();
        QTest::newRow("a target reaching the library through a link") << QStringList{"insideByLink"} << 0
                                                     << "library_embed_reject_target_inside_library" << QStringList();
        QTest::newRow("assigned to a transfer destination") << QStringList{"assigned"} << 0
                                                            << "library_embed_reject_already_queued" << QStringList();
    }
    void droppedFiles()
    {
        QFETCH(QStringList, drop);
        QFETCH(int, admitted);
        QFETCH(QString, notice);
        QFETCH(QStringList, summary);
        Page3EmbedQueueParts &parts = m_f->rig;
        const QString media = m_f->library + "/Day/Original Media/";
        QHash<QString, FCPMediaFile> files;
        files["link"] = m_f->links[0];
        files["original"] = mediaFile(media + "own.mov");
        files["original2"] = mediaFile(media + "own2.mov");
        files["broken"] = linkFile(media + "gone.mov", m_f->rig.media + "/Clips/gone.mov");
        Page3EmbedQueueFixture::write(m_f->library + "/Shared/in.mov", "in");
        files["inside"] = linkFile(media + "in.mov", m_f->library + "/Shared/in.mov");
        QVERIFY(QFile::link(m_f->library, m_f->rig.env.root() + "/Shortcut"));
        files["insideByLink"] = linkFile(media + "in2.mov", m_f->rig.env.root() + "/Shortcut/Shared/in.mov");
        files["assigned"] = m_f->links[1];
        StoredLibraryData record = libraryRecord(m_f->library, {files["original"], files["original2"]},
                                                 {m_f->links[0], m_f->links[1], files["broken"], files["inside"],
                                                  files["insideByLink"]});
        m_f->rig.store.saveLibraryData(m_f->library, record);
        QVERIFY(m_f->select());
        TransferDestination destination;
        destination.id = QUuid::createUuid();
        destination.url = m_f->rig.backup;
        destination.assignedFiles.append(TransferFileItem::assigned(m_f->links[1]));
        parts.destinationFolders.setDestinations({destination});
        parts.embedQueue.setLibraryEmbedNotice(QStringLiteral("earlier"));

        QList<FCPMediaFile> dropped;
        for (const QString &name : drop)
            dropped.append(name == "missing" ? mediaFile("/nowhere/x.mov") : files[name]);
        m_f->drop(dropped);
        QCOMPARE(m_f->queued().size(), admitted);
        QCOMPARE(parts.embedQueue.libraryEmbedNotice().value_or(QString()), notice.isEmpty() ? QString() : localized(notice));
        QStringList counted;
        if (parts.embedQueue.libraryEmbedRejectSummary())
            for (auto it = parts.embedQueue.libraryEmbedRejectSummary()->counts.cbegin();
                 it != parts.embedQueue.libraryEmbedRejectSummary()->counts.cend(); ++it)
                counted.append(QStringList{"notSymlink", "noTarget", "targetMissing", "notUnderOriginalMedia",
                                           "targetAlreadyInsideLibrary", "alreadyQueued",
                                           "externalStorageUnsupported"}[int(it.key())]);
        counted.sort();
        QCOMPARE(counted, summary);
        // Which files each reason left out, by name.
        if (const auto &refused = parts.embedQueue.libraryEmbedRejectSummary()) {
            for (auto it = refused->counts.cbegin(); it != refused->counts.cend(); ++it)
                QCOMPARE(refused->names.value(it.key()).size(), it.value());
            if (drop.contains("broken"))
                QCOMPARE(refused->names.value(LibraryEmbedRejectReason::targetMissing), QStringList{"gone.mov"});
        }
    }

    // What happened while a drop's files were checked on the worker counts
    // as if it had come first: the same link dropped again before the first
    // check ended is queued once; a link assigned to a transfer card
    // meanwhile is not queued.
    void whatHappensDuringTheCheckCounts_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<int>("queued");
        QTest::addColumn<QString>("notice");
        QTest::newRow("the same link dropped again") << "drop" << 1 << "library_embed_reject_already_queued";
        QTest::newRow("assigned to a transfer card") << "assign" << 0 << "library_embed_reject_already_queued";
    }
    void whatHappensDuringTheCheckCounts()
    {
        QFETCH(QString, meanwhile);
        QFETCH(int, queued);
        QFETCH(QString, notice);
        Page3EmbedQueueParts &parts = m_f->rig;
        QVERIFY(m_f->select());
        const QSet<QUuid> ids{m_f->links[0].id};
        GlobalPoolBlocker blocker; // the first drop's check stays queued
        QCoro::Task<> first = parts.embedQueue.checkEmbedDrop(ids);
        std::optional<QCoro::Task<>> second;
        if (meanwhile == "drop") {
            second.emplace(parts.embedQueue.checkEmbedDrop(ids));
        } else {
            TransferDestination destination;
            destination.id = QUuid::createUuid();
            destination.url = m_f->rig.backup;
            destination.assignedFiles.append(TransferFileItem::assigned(m_f->links[0]));
            parts.destinationFolders.setDestinations({destination});
        }
        blocker.release();
        await(std::move(first));
        if (second)
            await(std::move(*second));
        QCOMPARE(m_f->queued().size(), queued);
        QCOMPARE(parts.embedQueue.libraryEmbedNotice().value_or(QString()), localized(notice));
    }

    // A drop is a set of rows; the queue takes them in the order of the
    // page's list, whatever order the set holds them in.
    void aDropQueuesInTheListsOrder()
    {
        Page3EmbedQueueParts &parts = m_f->rig;
        const QString media = m_f->library + "/Day/Original Media/";
        QList<FCPMediaFile> links = m_f->links;
        for (int i = 0; i < 6; ++i) {
            const QString target = m_f->source(m_f->names[i % 3]);
            const QString link = media + QStringLiteral("extra %1.mov").arg(i);
            QVERIFY(QFile::link(target, link));
            links.append(linkFile(link, target));
        }
        m_f->rig.store.saveLibraryData(m_f->library, libraryRecord(m_f->library, {}, links));
        QVERIFY(m_f->select());
        QList<QUuid> listed;
        for (const FCPMediaFile &file : parts.library.flatFiles())
            listed.append(file.id);
        QCOMPARE(listed.size(), links.size());
        QList<FCPMediaFile> reversed(links.crbegin(), links.crend());
        m_f->drop(reversed);
        QCOMPARE(m_f->queued(), listed);
    }

    void theQueueBelongsToTheSelectedLibrary()
    {
        Page3EmbedQueueParts &parts = m_f->rig;
        QVERIFY(m_f->select());
        m_f->drop({m_f->links[0]});
        m_f->setMode(LibraryEmbedMode::moveAndDelete);
        // The same library again keeps its queue and mode.
        QSignalSpy refreshed(&parts.embedQueue, &Page3EmbedQueue::libraryEmbedStateRefreshed);
        parts.embedQueue.refreshLibraryEmbedState();
        QVERIFY(reached(refreshed, 1));
        QCOMPARE(m_f->queued(), QList<QUuid>{m_f->links[0].id});
        QCOMPARE(parts.embedQueue.libraryEmbedState()->embedMode, LibraryEmbedMode::moveAndDelete);
        QCOMPARE(parts.embedQueue.libraryEmbedState()->libraryDisplayName, "Main");
        // Another library: an empty queue, copy, expanded, idle.
        const QString other = m_f->rig.env.root() + "/Libraries/Second.fcpbundle";
        m_f->rig.store.saveLibraryData(other, libraryRecord(other, {}, {}));
        QVERIFY(m_f->select(other));
        QVERIFY(m_f->queued().isEmpty());
        QCOMPARE(parts.embedQueue.libraryEmbedState()->embedMode, LibraryEmbedMode::copy);
        QVERIFY(parts.embedQueue.libraryEmbedState()->isExpanded);
        QCOMPARE(parts.embedQueue.libraryEmbedState()->runState.kind, FolderTransferState::Kind::idle);
        // While an embed runs the queue cannot be changed.
        parts.transferActivity.setActiveTransfer(ActiveTransfer::externalToLibrary());
        LibraryEmbedQueueState withItem = *parts.embedQueue.libraryEmbedState();
        withItem.queue.append(LibraryEmbedQueueItem::queued(m_f->links[0]));
        parts.embedQueue.setLibraryEmbedState(withItem);
        parts.embedQueue.removeEmbedItems({m_f->links[0].id});
        parts.embedQueue.clearEmbedQueue();
        QCOMPARE(m_f->queued().size(), 1);
    }

private:
    std::unique_ptr<Page3EmbedQueueFixture> m_f;
};

QTEST_GUILESS_MAIN(TestPage3EmbedQueue)
#include "tst_page3embedqueue.moc"
