// The warning before a library embed's move-and-delete run about files
// other libraries link to, and the run it lets start, over the whole page.

#include "core/Localizable.h"
#include "page3/Page3EmbedFixture.h"
#include "pages/management/Page3EmbedQueue.h"
#include "pages/management/Page3EmbedRun.h"

#include <QTest>

using namespace rc;
using namespace rc::test;

class TestPage3EmbedDeletionWarning : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        setLocalizationLanguage(QLocale::Korean);
        m_f = std::make_unique<Page3EmbedFixture>();
    }
    void cleanup()
    {
        m_f.reset();
        setLocalizationLanguage(std::nullopt);
    }

    // Before a move-and-delete run: which files other libraries link to, and
    // whether another copy outside every library stays for them.
    void theDeletionWarning_data()
    {
        QTest::addColumn<bool>("indexed");     // the other library is in the cross-library index
        QTest::addColumn<QString>("copy");     // where the duplicate tracker knows another copy
        QTest::addColumn<QString>("expected"); // none (the run starts), red, yellow
        QTest::newRow("no other library links") << false << "" << "none";
        QTest::newRow("another library, no copy") << true << "" << "red";
        QTest::newRow("another library, a copy elsewhere") << true << "elsewhere" << "yellow";
        QTest::newRow("the copy inside a bundle") << true << "bundle" << "red";
        QTest::newRow("the copy queued for deletion too") << true << "queued" << "red";
        QTest::newRow("the copy known but gone") << true << "gone" << "red";
    }
    void theDeletionWarning()
    {
        QFETCH(bool, indexed);
        QFETCH(QString, copy);
        QFETCH(QString, expected);
        Page3ViewModel &model = *m_f->rig.model;
        if (indexed)
            m_f->storeOther();
        QVERIFY(m_f->select());
        m_f->drop(m_f->links);
        m_f->setMode(LibraryEmbedMode::moveAndDelete);
        const QString root = m_f->rig.env.root();
        QHash<QString, QString> places{{"elsewhere", m_f->rig.backup + "/a.mov"},
                                       {"bundle", root + "/Libraries/Other.fcpbundle/Day/Original Media/a2.mov"},
                                       {"queued", m_f->source("b.mov")},
                                       {"gone", m_f->rig.backup + "/gone.mov"}};
        for (const QString &made : {QStringLiteral("elsewhere"), QStringLiteral("bundle")})
            Page3EmbedFixture::write(places[made], "copy");
        model.embedQueue().setDuplicateLocationsLookup([&](const QString &name, qint64) {
            QList<FileLocation> found;
            if (name == "a.mov" && !copy.isEmpty()) {
                FileLocation location;
                location.absolutePath = places[copy];
                location.isAvailable = true;
                found.append(location);
            }
            return found;
        });
        QSignalSpy checked(&model.embedQueue(), &Page3EmbedQueue::embedDeletionChecked);
        QSignalSpy finished(&model.embedRun(), &Page3EmbedRun::embedRunFinished);
        model.embedQueue().executeLibraryEmbed();
        QVERIFY(reached(checked, 1));
        if (expected == "none") {
            QVERIFY(!model.embedQueue().embedDeletionWarning());
            QVERIFY(reached(finished, 1));
            return;
        }
        QVERIFY(model.embedQueue().embedDeletionWarning());
        const EmbedDeletionWarning warning = *model.embedQueue().embedDeletionWarning();
        QCOMPARE(warning.red.size() + warning.yellow.size(), 1); // only a.mov is linked elsewhere
        if (expected == "red") {
            QCOMPARE(warning.red[0].externalPath, m_f->source("a.mov"));
            QCOMPARE(warning.red[0].referencingLibraries, QStringList{"Other"});
        } else {
            QCOMPARE(warning.yellow[0].replacementLocation, places[copy]);
        }
        QCOMPARE(finished.size(), 0);
        QCOMPARE(model.transferActivity().activeTransfer(), ActiveTransfer::none());

        // Switched to copy while the sheet is open: confirming starts nothing.
        m_f->setMode(LibraryEmbedMode::copy);
        model.embedQueue().confirmEmbedDeletionWarning();
        QVERIFY(!model.embedQueue().embedDeletionWarning());
        QCOMPARE(model.transferActivity().activeTransfer(), ActiveTransfer::none());
    }

private:
    std::unique_ptr<Page3EmbedFixture> m_f;
};

QTEST_GUILESS_MAIN(TestPage3EmbedDeletionWarning)
#include "tst_page3embeddeletionwarning.moc"
