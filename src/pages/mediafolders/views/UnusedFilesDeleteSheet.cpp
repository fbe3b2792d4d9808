#include "pages/mediafolders/views/UnusedFilesDeleteSheet.h"
#include "model/FileSizeFormat.h"

#include "core/Localizable.h"
#include "model/UiText.h"
#include "pages/mediafolders/views/Page2Palette.h"
#include "pages/mediafolders/views/Page2ViewRules.h"
#include "ui/FileListRow.h"
#include "ui/KindColors.h"
#include "ui/ScaleFollower.h"
#include "ui/ScaledFont.h"
#include "ui/ScaledLength.h"
#include "ui/ScaledLayouts.h"
#include "ui/ShellColors.h"
#include "ui/SymbolIcons.h"
#include "ui/UITextSizeScaling.h"

#include <QAbstractListModel>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>

namespace rc {
namespace {

class SheetFiles final : public QAbstractListModel
{
public:
    SheetFiles(QList<MediaFile> files, QObject *parent) : QAbstractListModel(parent), m_files(std::move(files)) {}
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_files.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DisplayRole && index.isValid())
            return m_files.at(index.row()).name;
        return {};
    }
    const MediaFile &file(int row) const { return m_files.at(row); }

private:
    QList<MediaFile> m_files;
};

QLabel *sheetLabel(const QString &text, TextStyle style, const QColor &color, QWidget *parent, bool bold = false)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)));
    setRelativeFont(label, textStyleFactor(style), bold);
    return label;
}

} // namespace

QString unusedDeletionSummary(const QList<MediaFile> &files)
{
    qint64 total = 0;
    for (const MediaFile &file : files)
        total += file.sizeBytes;
    return UiText::format(QStringLiteral("delete_unused_summary %lld %@"),
                          {QString::number(files.size()), formatFileSize(total)});
}

UnusedFilesDeleteSheet::UnusedFilesDeleteSheet(QList<MediaFile> files, bool permanentDelete, FileIcons &icons,
                                               std::function<void()> onConfirm, std::function<void()> onCancel,
                                               QWidget *parent)
    : QDialog(parent)
    , m_permanent(permanentDelete)
    , m_onConfirm(std::move(onConfirm))
    , m_onCancel(std::move(onCancel))
{
    setObjectName(QStringLiteral("unusedFilesDeleteSheet"));
    setWindowModality(Qt::WindowModal);
    auto *column = new ScaledVBoxLayout(this, 16);
    setLayout(column);
    setScaledPadding(this, Qt::TopEdge | Qt::BottomEdge | Qt::LeftEdge | Qt::RightEdge, 20);
    new ScaleFollower(this, [this] {
        setFixedWidth(scaled(this, 540));
        setMinimumHeight(scaled(this, 300));
    });

    auto *header = new ScaledHBoxLayout(this, 10);
    auto *mark = new QLabel(this);
    const QColor markColor = permanentDelete ? kindcolors::red() : kindcolors::orange();
    new ScaleFollower(mark, [mark, markColor] {
        const int side = scaled(mark, 20);
        mark->setPixmap(symbols::pixmap(QStringLiteral("exclamationmark.triangle.fill"), side, markColor,
                                        mark->devicePixelRatioF()));
    });
    header->addWidget(mark);
    header->addWidget(sheetLabel(localized(QStringLiteral("delete_unused_title")), TextStyle::title3,
                                 kindcolors::primaryText(), this, true),
                      1);
    column->addLayout(header);

    auto *warning = new QVBoxLayout;
    warning->setSpacing(scaled(this, 6));
    QLabel *warningText = sheetLabel(
        localized(permanentDelete ? QStringLiteral("delete_unused_warning_permanent") : QStringLiteral("delete_unused_warning")),
        TextStyle::body, permanentDelete ? kindcolors::red() : kindcolors::primaryText(), this);
    warningText->setObjectName(QStringLiteral("deleteWarning"));
    warning->addWidget(warningText);
    warning->addWidget(sheetLabel(localized(QStringLiteral("delete_unused_description")), TextStyle::callout,
                                  shellcolors::secondaryText(), this));
    column->addLayout(warning);
    auto *divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.1);"));
    column->addWidget(divider);

    m_summary = unusedDeletionSummary(files);
    QLabel *summary = sheetLabel(m_summary, TextStyle::callout, kindcolors::primaryText(), this);
    summary->setTextFormat(Qt::PlainText);
    summary->setObjectName(QStringLiteral("deleteSummary"));
    QFont medium = summary->font();
    medium.setWeight(QFont::Medium);
    summary->setFont(medium);
    column->addWidget(summary);

    auto *list = new QListView(this);
    list->setObjectName(QStringLiteral("deleteFileList"));
    auto *rows = new SheetFiles(std::move(files), list);
    list->setModel(rows);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setUniformItemSizes(true);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list->setFocusPolicy(Qt::NoFocus);
    list->setStyleSheet(QStringLiteral("QListView { background: %1; border-radius: 6px; border: none; }")
                            .arg(page2palette::cardBackground().name()));
    // The delegate reads a row and then paints it; the trailing painter
    // draws the size text of the row read last.
    auto shownSize = std::make_shared<QString>();
    auto *delegate = new FileListRowDelegate(
        list, icons,
        [rows, shownSize](const QModelIndex &index) {
            const MediaFile &file = rows->file(index.row());
            // A row without a size text stays without one.
            *shownSize = file.size.isEmpty() ? QString() : shownFileSize(file.sizeBytes, file.size);
            FileRowData data;
            data.filePath = file.url;
            data.title = file.name;
            data.size = FileRowSize::compact;
            data.selectionColor = page2palette::activeSelectionFill();
            data.mediaType = file.mediaType;
            return data;
        },
        [shownSize](QPainter &p, const QRectF &area, double scale) -> double {
            if (shownSize->isEmpty())
                return 0.0;
            const QFont font = scaledFontAt(scale, TextStyle::caption2);
            const double width = QFontMetricsF(font).horizontalAdvance(*shownSize);
            p.setFont(font);
            p.setPen(shellcolors::secondaryText());
            p.drawText(QRectF(area.right() - width, area.top(), width + 1, area.height()),
                       Qt::AlignRight | Qt::AlignVCenter, *shownSize);
            return width;
        });
    list->setItemDelegate(delegate);
    new ScaleFollower(list, [list] { list->setMaximumHeight(scaled(list, 260)); });
    column->addWidget(list);
    column->addStretch();

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_cancel = new QPushButton(localized(QStringLiteral("cancel")), this);
    m_cancel->setObjectName(QStringLiteral("deleteCancel"));
    m_confirm = new QPushButton(
        localized(permanentDelete ? QStringLiteral("delete_unused_permanent_button")
                                  : QStringLiteral("delete_media_confirm_button")),
        this);
    m_confirm->setObjectName(QStringLiteral("deleteConfirm"));
    m_confirm->setStyleSheet(QStringLiteral("QPushButton { background: #d70015; color: white; border-radius: 5px;"
                                            " padding: 4px 12px; }"));
    new ScaleFollower(m_confirm, [this] { m_confirm->setMinimumWidth(scaled(m_confirm, 96)); });
    m_confirm->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    if (permanentDelete) {
        m_cancel->setDefault(true);
        m_cancel->setFocus();
    } else {
        m_confirm->setDefault(true);
    }
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_onCancel)
            m_onCancel();
    });
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        if (m_onConfirm)
            m_onConfirm();
    });
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    column->addLayout(buttons);
}

void UnusedFilesDeleteSheet::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        // Only the Trash mode takes Return as its confirmation.
        if (!m_permanent && m_onConfirm)
            m_onConfirm();
        event->accept();
        return;
    }
    if (key == Qt::Key_Escape) {
        reject();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void UnusedFilesDeleteSheet::reject()
{
    // The host clears the request, which closes the sheet.
    if (m_onCancel)
        m_onCancel();
}

void UnusedFilesDeleteSheet::accept()
{
    // Nothing confirms but the button and, in the Trash mode, Return.
}

void UnusedFilesDeleteSheet::closeEvent(QCloseEvent *event)
{
    if (m_dismissing) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
    reject();
}

void UnusedFilesDeleteSheet::dismiss()
{
    m_dismissing = true;
    done(QDialog::Rejected);
    hide();
}

} // namespace rc
