// Every component on one sheet at the three text sizes, grabbed offscreen
// and checked where it matters. The PNGs stay in the build folder
// (test-artefacts/ui) for a person to look at.

#include "appservices/AppPreferences.h"
#include "appservices/UITextSize.h"
#include "appservices/UserDefaults.h"
#include "core/Localizable.h"
#include "support/FakeClock.h"
#include "support/TestEnvironment.h"
#include "ui/ClickToFocusTextField.h"
#include "ui/DonutProgressView.h"
#include "ui/DraggableDivider.h"
#include "ui/FileIcons.h"
#include "ui/FileListRow.h"
#include "ui/KindColors.h"
#include "ui/LibraryGlyph.h"
#include "ui/LibraryLabels.h"
#include "ui/MediaBadges.h"
#include "ui/SectionHeaderView.h"
#include "ui/StatusCapsule.h"
#include "ui/UITextSizeScaling.h"
#include "ui/UniformRowListView.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QStandardItemModel>
#include <QtTest>

using namespace rc;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(rc::UITextSize)

namespace {

class RatioHolder : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double ratio READ ratio WRITE setRatio NOTIFY ratioChanged)
public:
    double ratio() const { return m_ratio; }
    void setRatio(double r) { m_ratio = r; emit ratioChanged(); }
signals:
    void ratioChanged();
private:
    double m_ratio = 0.5;
};

const QColor kBackground(30, 30, 30);

// The sheet: one column of every component over a dark background.
struct Sheet {
    test::FakeClock clock;
    FileIcons icons;
    QWidget root;
    QList<FileRowData> rows;
    QStandardItemModel model;
    RatioHolder ratio;
    MediaTypeFilterButton *selectedFilter;
    MediaTypeFilterButton *plainFilter;
    CapsuleView *capsule;
    FCPLibraryGlyph *glyph;
    DonutProgressView *spinner;
    UniformRowListView *list;
    FileListRow *compactRow;

    explicit Sheet(AppPreferences &preferences)
    {
        root.setAutoFillBackground(true);
        QPalette palette = root.palette();
        palette.setColor(QPalette::Window, kBackground);
        palette.setColor(QPalette::Base, kBackground);
        root.setPalette(palette);
        auto *grid = new QGridLayout(&root);
        int r = 0;
        grid->addWidget(new SectionHeaderView({"page_1", QStringLiteral("folder.fill"), nullptr, nullptr,
                                               kindcolors::of(MediaKind::video), true, 8}),
                        r++, 0, 1, 3);
        selectedFilter = new MediaTypeFilterButton(MediaKind::video, 12, true);
        plainFilter = new MediaTypeFilterButton(MediaKind::audio, 0, false);
        grid->addWidget(selectedFilter, r, 0);
        grid->addWidget(plainFilter, r, 1);
        grid->addWidget(new MediaCountBadge(3, 0, 7, false, TextStyle::caption, 6), r++, 2);
        grid->addWidget(new InfoRow("Codec", "ProRes 422 HQ"), r++, 0, 1, 3);
        grid->addWidget(new SizeBytesLabel("1.2 MB", 1234567, {SizeMatchState::Kind::mismatch, -2048}), r++, 0, 1, 3);
        capsule = new CapsuleView(unreachableCapsule(QStringLiteral("Media"), UnreachableBadgeKind::driveDisconnected));
        grid->addWidget(capsule, r, 0);
        grid->addWidget(new CapsuleView(deletedFolderCapsule()), r, 1);
        grid->addWidget(new DriveTypeIcon(false, false, Qt::white, TextStyle::body), r++, 2);
        glyph = new FCPLibraryGlyph(Qt::white);
        glyph->setFixedSize(60, 40);
        grid->addWidget(glyph, r, 0);
        auto *donut = new DonutProgressView(24, 3, clock);
        donut->setProgress(0.25);
        grid->addWidget(donut, r, 1);
        spinner = new DonutProgressView(24, 3, clock);
        spinner->setProgress(std::nullopt);
        grid->addWidget(spinner, r++, 2);
        grid->addWidget(new AnimatedProgressPercentageText(0.42), r, 0);
        grid->addWidget(new AnimatedEllipsis(clock), r, 1);
        grid->addWidget(new ClickToFocusTextField("Search"), r++, 2);
        grid->addWidget(new LibraryPathLabel(icons, {std::nullopt, TextStyle::callout, QFont::DemiBold, 16, 2, Qt::white}),
                        r, 0);
        grid->addWidget(new LibrarySortMenu(LibrarySortMenu::Scope::library, preferences), r++, 1);
        FileRowData compact;
        compact.filePath = "/m/clip.mov";
        compact.title = "A001_C002.mov";
        compact.mediaType = MediaKind::video;
        compactRow = new FileListRow(icons, compact);
        grid->addWidget(compactRow, r++, 0, 1, 3);
        for (int i = 0; i < 4; ++i) {
            FileRowData row;
            row.filePath = QStringLiteral("/m/%1.wav").arg(i);
            row.title = QStringLiteral("Sound %1.wav").arg(i);
            row.subtitle = QStringLiteral("Card %1").arg(i);
            row.size = FileRowSize::regular;
            row.mediaType = MediaKind(i % 3);
            row.isUsed = i == 1;
            row.isSelected = i == 2;
            row.isEnabled = i != 3;
            rows << row;
            model.appendRow(new QStandardItem(row.title));
        }
        list = new UniformRowListView;
        list->setModel(&model);
        list->setItemDelegate(new FileListRowDelegate(list, icons, [this](const QModelIndex &i) { return rows[i.row()]; }));
        list->setFixedHeight(160);
        grid->addWidget(list, r++, 0, 1, 3);
        auto *divider = new HorizontalDraggableDivider({&ratio, "ratio"}, DividerLimits{0.2, 0.8, 0.5, 12}, 1.0, 8);
        grid->addWidget(divider, r++, 0, 1, 3);
        root.resize(520, 620);
    }
};

QColor at(const QImage &image, const QPoint &point)
{
    return QColor(image.pixel(point));
}

bool near(const QColor &a, const QColor &b, int tolerance = 3)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance;
}

QColor over(const QColor &tint, double alpha, const QColor &background)
{
    return QColor::fromRgbF(tint.redF() * alpha + background.redF() * (1 - alpha),
                            tint.greenF() * alpha + background.greenF() * (1 - alpha),
                            tint.blueF() * alpha + background.blueF() * (1 - alpha));
}

} // namespace

class TestKitSheet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        setLocalizationLanguage(QLocale::English);
        QFont body = QApplication::font();
        body.setPointSizeF(13);
        QApplication::setFont(body);
    }

    void sheetAtEachTextSize_data()
    {
        QTest::addColumn<UITextSize>("size");
        for (UITextSize size : allUITextSizes())
            QTest::newRow(qPrintable(displayName(size))) << size;
    }
    void sheetAtEachTextSize()
    {
        QFETCH(UITextSize, size);
        test::TestEnvironment env;
        UserDefaults settings(env.configHome() + "/prefs.ini");
        AppPreferences preferences(settings);
        Sheet sheet(preferences);
        applyUITextSize(&sheet.root, size);
        sheet.root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet.root));
        const double s = uiFontScale(size);

        const QImage image = sheet.root.grab().toImage();
        const QString folder = QStringLiteral(RC_ARTEFACT_DIR);
        QDir().mkpath(folder);
        QVERIFY(image.save(folder + QStringLiteral("/kit-sheet-%1.png").arg(basePointSize(size))));

        // The selected video filter is solid in the kind's colour at a
        // corner inside its rounding.
        const QRect filter = sheet.selectedFilter->geometry();
        QVERIFY(near(at(image, filter.topLeft() + QPoint(3, filter.height() / 2)), kindcolors::of(MediaKind::video)));

        // The capsule's background is a 15 % tint of its colour.
        const QRect capsule = sheet.capsule->geometry();
        const QColor tint = over(kindcolors::orange(), 0.15, kBackground);
        QVERIFY2(near(at(image, capsule.topRight() + QPoint(-2, capsule.height() / 2)), tint),
                 qPrintable(at(image, capsule.topRight() + QPoint(-2, capsule.height() / 2)).name()));

        // The glyph's star holes show the background; between them, white.
        const LibraryGlyphGeometry g = libraryGlyphGeometry(QRectF(QPointF(0, 0), sheet.glyph->size()));
        const QPoint origin = sheet.glyph->geometry().topLeft();
        QVERIFY(near(at(image, origin + g.stars[0].center().toPoint()), kBackground));
        QVERIFY(near(at(image, origin + g.glyph.center().toPoint()), Qt::white));

        // A compact one-line row is 24 points high at the scale.
        QCOMPARE(sheet.compactRow->height(), qRound(24 * s));

        // The spinner's arc moves when the clock steps.
        const QImage before = sheet.spinner->grab().toImage();
        sheet.clock.advance(250ms);
        const QImage after = sheet.spinner->grab().toImage();
        QVERIFY(before != after);
    }
};

QTEST_MAIN(TestKitSheet)
#include "tst_kitsheet.moc"
