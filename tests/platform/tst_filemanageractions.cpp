#include "platform/FileManagerActions.h"

#include <QtTest>

using rc::platform::DesktopFileManagerActions;
using rc::platform::FileManagerActions;

namespace {

struct RecordingActions final : FileManagerActions
{
    QList<QStringList> revealed;
    void reveal(const QStringList &paths) override { revealed.append(paths); }
    bool open(const QString &) override { return true; }
};

QDBusConnection disconnectedBus()
{
    return QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/reelcask-test-bus"),
                                         QStringLiteral("reelcask-test-no-bus"));
}

} // namespace

class TestFileManagerActions : public QObject
{
    Q_OBJECT

private slots:
    void sharedIsTheTestFakeUntilCleared()
    {
        RecordingActions fake;
        FileManagerActions::setSharedForTesting(&fake);
        FileManagerActions::shared().reveal({QStringLiteral("/a/b.mov")});
        FileManagerActions::setSharedForTesting(nullptr);
        QCOMPARE(fake.revealed.size(), 1);
        QVERIFY(&FileManagerActions::shared() != &fake);
    }

    void revealWithoutBusOpensTheFirstEntrysFolder()
    {
        QList<QUrl> opened;
        DesktopFileManagerActions actions(disconnectedBus(), [&](const QUrl &url) {
            opened.append(url);
            return true;
        });
        actions.reveal({});
        QVERIFY(opened.isEmpty());

        actions.reveal({QStringLiteral("/Volumes/Media 2/Rushes/clip #1.mov"), QStringLiteral("/other/x.mov")});
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/Volumes/Media 2/Rushes"))});
    }

    void revealOfABundleOpensItsParentNotTheBundle()
    {
        QList<QUrl> opened;
        DesktopFileManagerActions actions(disconnectedBus(), [&](const QUrl &url) {
            opened.append(url);
            return true;
        });
        actions.reveal({QStringLiteral("/Volumes/Work/Show.fcpbundle/")});
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/Volumes/Work"))});
    }

    void openHandsTheFileUrlOverAndReportsRefusal()
    {
        QList<QUrl> opened;
        DesktopFileManagerActions actions(disconnectedBus(), [&](const QUrl &url) {
            opened.append(url);
            return false;
        });
        QVERIFY(!actions.open(QStringLiteral("/Volumes/Work/Show.fcpbundle")));
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/Volumes/Work/Show.fcpbundle"))});
    }
};

QTEST_GUILESS_MAIN(TestFileManagerActions)
#include "tst_filemanageractions.moc"
