#include "core/Localizable.h"
#include "model/PageTab.h"
#include "shell/SegmentedTabBar.h"

#include <QToolButton>
#include <QtTest>

using namespace rc;

class TestPageSwitcher : public QObject
{
    Q_OBJECT

private slots:
    void tooltipsCarryThePageNumber_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("english") << int(QLocale::English);
        QTest::newRow("korean") << int(QLocale::Korean);
    }
    void tooltipsCarryThePageNumber()
    {
        QFETCH(int, language);
        setLocalizationLanguage(QLocale::Language(language));
        SegmentedTabBar bar;
        const QList<QToolButton *> segments = bar.findChildren<QToolButton *>();
        QCOMPARE(segments.size(), 3);
        for (PageTab page : allPageTabs()) {
            auto *segment = bar.findChild<QToolButton *>(QStringLiteral("segment_") + pageTabText(page));
            QVERIFY(segment);
            QCOMPARE(segment->toolTip(), pageTabTooltip(page) + QStringLiteral(" - ") + QString::number(int(page) + 1));
        }
        setLocalizationLanguage(std::nullopt);
    }
};

QTEST_MAIN(TestPageSwitcher)
#include "tst_pageswitcher.moc"
