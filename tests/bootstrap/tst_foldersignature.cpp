#include "FakeRestoreServices.h"
#include "bootstrap/FolderStructureSignature.h"

#include <QCryptographicHash>
#include <QtTest>

using namespace rc;

namespace {

QString sha256(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

MediaFolder folder(std::optional<QString> resolved, std::optional<QString> lastKnown = std::nullopt)
{
    MediaFolder f;
    f.id = QUuid::createUuid();
    f.resolvedURL = std::move(resolved);
    f.lastKnownPath = std::move(lastKnown);
    return f;
}

QDateTime atSeconds(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(seconds * 1000), Qt::UTC);
}

struct Fixture {
    test::FakeClock clock;
    test::FakeRestoreServices services{clock};

    QUuid add(MediaFolder f, std::optional<StartupRestoreServices::StructureStamp> stamp = std::nullopt)
    {
        if (stamp)
            services.stamps.insert(f.id, *stamp);
        services.folders.append(f);
        return f.id;
    }
    QString signature() { return folderStructureSignatureOf(folderSignatureEntries(services)); }
};

} // namespace

class TestFolderSignature : public QObject
{
    Q_OBJECT

private slots:
    void foldersWithoutAPathSignNothing()
    {
        Fixture f;
        const QString empty = sha256(QString());
        QCOMPARE(f.signature(), empty);
        f.add(folder(std::nullopt, std::nullopt));
        QCOMPARE(f.signature(), empty);
        QCOMPARE(empty.size(), 64);
    }

    void eachFolderContributesItsPathScanTimeAndItemCount()
    {
        Fixture f;
        f.add(folder(QStringLiteral("/Volumes/Media/Event 2")), {{atSeconds(1700000000.25), 12}});
        f.add(folder(QStringLiteral("/Volumes/Media/Event")), {{atSeconds(1700000000), std::nullopt}});
        f.add(folder(std::nullopt, QStringLiteral("/Volumes/Media/B"))); // no cached structure
        f.add(folder(QStringLiteral("/Volumes/Media/b"), QStringLiteral("/elsewhere")));
        // Code-unit order: "B" before "Event" before "Event 2" before "b".
        QCOMPARE(f.signature(), sha256(QStringLiteral("/Volumes/Media/B|0.0|0;"
                                                      "/Volumes/Media/Event|1700000000.0|0;"
                                                      "/Volumes/Media/Event 2|1700000000.25|12;"
                                                      "/Volumes/Media/b|0.0|0")));
    }

    void whatChangesTheSignatureAndWhatDoesNot()
    {
        Fixture f;
        const QUuid a = f.add(folder(QStringLiteral("/Volumes/A/Clips")), {{atSeconds(1700000000.5), 3}});
        const QUuid b = f.add(folder(QStringLiteral("/Volumes/B/Clips")), {{atSeconds(1700000100), 4}});
        const QString original = f.signature();

        std::reverse(f.services.folders.begin(), f.services.folders.end());
        QCOMPARE(f.signature(), original);

        f.services.stamps[a].lastScanDate = atSeconds(1700000000.501);
        QVERIFY(f.signature() != original);
        f.services.stamps[a].lastScanDate = atSeconds(1700000000.5);
        QCOMPARE(f.signature(), original);

        f.services.stamps[b].rootItemCount = 5;
        QVERIFY(f.signature() != original);
        f.services.stamps[b].rootItemCount = 4;

        f.services.folders[0].resolvedURL = QStringLiteral("/Volumes/B/Clips 2");
        QVERIFY(f.signature() != original);
    }

    void anUnreadStructureStoreIsReadBeforeTheLookups()
    {
        Fixture f;
        f.add(folder(QStringLiteral("/Volumes/A/Clips")), {{atSeconds(1700000000), 7}});
        f.services.structuresLoaded = false;
        QCOMPARE(f.signature(), sha256(QStringLiteral("/Volumes/A/Clips|1700000000.0|7")));
        QCOMPARE(f.services.synchronousStructureLoads, 1);
        f.signature();
        QCOMPARE(f.services.synchronousStructureLoads, 1);
    }

    void scanTimesAreWrittenAsTheShortestDecimal_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0.0";
        QTest::newRow("whole seconds") << 1700000000.0 << "1700000000.0";
        QTest::newRow("quarter second") << 1700000000.25 << "1700000000.25";
        QTest::newRow("milliseconds") << 1700000000.123 << "1700000000.123";
        QTest::newRow("a tenth") << 0.1 << "0.1";
    }

    void scanTimesAreWrittenAsTheShortestDecimal()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(shortestDoubleText(value), text);
    }
};

QTEST_GUILESS_MAIN(TestFolderSignature)
#include "tst_foldersignature.moc"
