#include "appservices/UITextSize.h"
#include "platform/ReducedMotion.h"
#include "ui/FileIcons.h"
#include "ui/FileListRow.h"
#include "ui/KindColors.h"
#include "ui/UITextSizeScaling.h"
#include "ui/UniformRowListView.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardItemModel>
#include <QtTest>

using namespace rc;

Q_DECLARE_METATYPE(rc::UITextSize)

namespace {

// A list of rows whose data lives in a table the test edits.
struct ListRig {
    QStandardItemModel model;
    QList<FileRowData> rows;
    FileIcons icons;
    UniformRowListView view;
    FileListRowDelegate *delegate;

    explicit ListRig(QList<FileRowData> data) : rows(std::move(data))
    {
        for (int i = 0; i < rows.size(); ++i)
            model.appendRow(new QStandardItem(rows[i].title));
        view.setModel(&model);
        delegate = new FileListRowDelegate(&view, icons, [this](const QModelIndex &index) { return rows[index.row()]; });
        view.setItemDelegate(delegate);
        view.resize(300, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
    }
    void repaint() { view.viewport()->grab(); }
    void click(int row, Qt::MouseButton button = Qt::LeftButton)
    {
        const QPoint at = view.visualRect(model.index(row, 0)).center();
        QTest::mouseClick(view.viewport(), button, {}, at);
    }
};

FileRowData videoRow(const QString &title)
{
    FileRowData row;
    row.filePath = "/m/" + title + ".mov";
    row.title = title;
    row.mediaType = MediaKind::video;
    return row;
}

QColor dominantColour(const QImage &image, const QRect &area)
{
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255)
                ++counts[image.pixel(x, y)];
    QRgb best = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    return QColor(best);
}

} // namespace

class TestFileListRow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QFont body = QApplication::font();
        body.setPointSizeF(13);
        QApplication::setFont(body);
    }
    void cleanup() { platform::setPrefersReducedMotion(std::nullopt); }

    void sizesPerRowSize_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<UITextSize>("textSize");
        QTest::addColumn<double>("icon");
        QTest::addColumn<double>("padding");
        for (UITextSize t : allUITextSizes()) {
            const double s = uiFontScale(t);
            QTest::addRow("compact at %d", basePointSize(t)) << int(FileRowSize::compact) << t << 16 * s << 4 * s;
            QTest::addRow("regular at %d", basePointSize(t)) << int(FileRowSize::regular) << t << 20 * s << 6 * s;
        }
    }
    void sizesPerRowSize()
    {
        QFETCH(int, size);
        QFETCH(UITextSize, textSize);
        QFETCH(double, icon);
        QFETCH(double, padding);
        const double s = uiFontScale(textSize);
        const FileRowMetrics m = fileRowMetrics(FileRowSize(size), false, s);
        QCOMPARE(m.iconSide, icon);
        QCOMPARE(m.verticalPadding, padding);
        QCOMPARE(m.horizontalPadding, 8 * s);
        if (FileRowSize(size) == FileRowSize::compact)
            QCOMPARE(m.height, 24 * s); // the icon sets the height of a one-line compact row
        QVERIFY(fileRowMetrics(FileRowSize(size), true, s).height > m.height - 1e-9);
    }

    void usedAndUnusedVideoColours_data()
    {
        QTest::addColumn<bool>("used");
        QTest::addColumn<QColor>("icon");
        QTest::newRow("unused: the kind's blue") << false << kindcolors::of(MediaKind::video);
        QTest::newRow("used: green") << true << kindcolors::green();
    }
    void usedAndUnusedVideoColours()
    {
        QFETCH(bool, used);
        QFETCH(QColor, icon);
        FileRowData row = videoRow("clip");
        row.isUsed = used;
        row.size = FileRowSize::regular;
        QImage image(300, 32, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        FileIcons icons;
        paintFileRow(painter, image.rect(), row, 1.0, icons);
        painter.end();
        QCOMPARE(dominantColour(image, QRect(8, 6, 20, 20)).rgb(), icon.rgb());
        // The check mark sits at the right end only when used.
        QCOMPARE(dominantColour(image, QRect(270, 6, 22, 20)).rgb() == kindcolors::green().rgb(), used);
    }

    void tapsReachOnlyEnabledRows_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("taps");
        QTest::newRow("enabled") << true << 1;
        QTest::newRow("disabled ignores taps") << false << 0;
    }
    void tapsReachOnlyEnabledRows()
    {
        QFETCH(bool, enabled);
        FileRowData row = videoRow("a");
        row.isEnabled = enabled;
        ListRig rig({row, videoRow("b")});
        QSignalSpy taps(rig.delegate, &FileListRowDelegate::tapped);
        rig.click(0);
        QTEST(int(taps.size()), "taps");
        rig.click(1);
        QCOMPARE(taps.last().first().toModelIndex().row(), 1);
    }

    // 3 to 4 plays once; 4 again plays nothing; no trigger never plays.
    void launchTriggerPlaysOncePerChange()
    {
        FileRowData row = videoRow("a");
        row.iconLaunchTrigger = 3;
        ListRig rig({row, videoRow("b")});
        rig.repaint();
        QVERIFY(!rig.delegate->launchAnimation(row.filePath));
        rig.rows[0].iconLaunchTrigger = 4;
        rig.repaint();
        QVariantAnimation *launch = rig.delegate->launchAnimation(row.filePath);
        QVERIFY(launch);
        QCOMPARE(launch->state(), QAbstractAnimation::Running);
        launch->setCurrentTime(kIconLaunchDurationMs);
        QCOMPARE(launch->state(), QAbstractAnimation::Stopped);
        rig.repaint();
        QCOMPARE(launch->state(), QAbstractAnimation::Stopped);
        QVERIFY(!rig.delegate->launchAnimation(videoRow("b").filePath));
    }

    void reducedMotionShowsNothing()
    {
        platform::setPrefersReducedMotion(true);
        FileRowData row = videoRow("a");
        row.iconLaunchTrigger = 1;
        ListRig rig({row});
        rig.repaint();
        rig.rows[0].iconLaunchTrigger = 2;
        rig.repaint();
        QVERIFY(!rig.delegate->launchAnimation(row.filePath));
        const IconLaunchValues values = iconLaunchValuesAt(100, true);
        QCOMPARE(values.scale, 1.0);
        QCOMPARE(values.opacity, 0.0);
    }

    void launchKeyframes_data()
    {
        QTest::addColumn<int>("ms");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("opacity");
        QTest::newRow("start: visible at once") << 0 << 1.0 << 1.0;
        QTest::newRow("faded by 0.3 s") << 300 << -1.0 << 0.0;
        QTest::newRow("end") << 500 << 3.5 << 0.0;
    }
    void launchKeyframes()
    {
        QFETCH(int, ms);
        QFETCH(double, scale);
        QFETCH(double, opacity);
        const IconLaunchValues values = iconLaunchValuesAt(ms, false);
        if (scale > 0)
            QCOMPARE(values.scale, scale);
        QCOMPARE(values.opacity, opacity);
    }
};

QTEST_MAIN(TestFileListRow)
#include "tst_filelistrow.moc"
