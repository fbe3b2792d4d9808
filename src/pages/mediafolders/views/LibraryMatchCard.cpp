#include "pages/mediafolders/views/LibraryMatchCard.h"
#include "model/FileSizeFormat.h"

#include "core/Localizable.h"
#include "pages/mediafolders/views/Page2Palette.h"
#include "pages/mediafolders/views/Page2ScreenServices.h"
#include "pages/mediafolders/views/Page2ViewRules.h"
#include "ui/FileIcons.h"
#include "ui/FileListRow.h"
#include "ui/KindColors.h"
#include "ui/LibraryLabels.h"
#include "ui/ScaleFollower.h"
#include "ui/ScaledFont.h"
#include "ui/ScaledLength.h"
#include "ui/ScaledLayouts.h"
#include "ui/ShellColors.h"
#include "ui/SymbolIcons.h"
#include "ui/UITextSizeScaling.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace rc {
namespace {

QToolButton *makeRevealButton(const QString &symbol, const QString &tooltipKey, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setToolTip(localized(tooltipKey));
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    new ScaleFollower(button, [button, symbol] {
        const int side = scaled(button, 12);
        button->setIcon(QIcon(symbols::pixmap(symbol, side, shellcolors::secondaryText(), button->devicePixelRatioF())));
        button->setIconSize(QSize(side, side));
    });
    return button;
}

QLabel *elidedLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setText(text);
    label->setTextFormat(Qt::PlainText);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setMinimumWidth(20);
    return label;
}

QString cardFrameStyle(const QColor &color, int radius)
{
    return QStringLiteral("background: %1; border-radius: %2px;").arg(color.name(QColor::HexArgb)).arg(radius);
}

} // namespace

// ---- MatchedFileList ----

MatchedFileList::MatchedFileList(FileIcons &icons, QWidget *parent) : QWidget(parent), m_icons(icons)
{
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

double MatchedFileList::rowHeight() const
{
    return fileRowMetrics(FileRowSize::compact, false, uiFontScaleOf(this)).height + 2;
}

void MatchedFileList::setFiles(QList<MatchedFile> files)
{
    m_files = sortedMatchedFiles(std::move(files));
    setFixedHeight(qRound(rowHeight() * double(m_files.size())));
    update();
}

void MatchedFileList::setHighlight(std::optional<QUuid> id, bool isSectionActive)
{
    if (m_highlight == id && m_sectionActive == isSectionActive)
        return;
    m_highlight = id;
    m_sectionActive = isSectionActive;
    update();
}

QSize MatchedFileList::sizeHint() const
{
    return QSize(200, qRound(rowHeight() * double(m_files.size())));
}

QRectF MatchedFileList::revealRect(const QRectF &row) const
{
    const double scale = uiFontScaleOf(this);
    const double side = 14 * scale;
    return QRectF(row.right() - 8 * scale - side, row.center().y() - side / 2, side, side);
}

void MatchedFileList::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double scale = uiFontScaleOf(this);
    const double height = rowHeight();
    const int first = std::max(0, int(event->rect().top() / height));
    const int last = std::min(int(m_files.size()) - 1, int(event->rect().bottom() / height));
    const QFont caption2 = scaledFontAt(scale, TextStyle::caption2);
    for (int i = first; i <= last; ++i) {
        const MatchedFile &file = m_files.at(i);
        const QRectF row(0, i * height, width(), height - 2);
        FileRowData data;
        data.filePath = file.filePath;
        data.title = file.fileName;
        data.size = FileRowSize::compact;
        data.isSelected = m_highlight && *m_highlight == file.id;
        data.selectionColor = m_sectionActive ? page2palette::activeSelectionFill() : page2palette::inactiveSelectionFill();
        data.mediaType = file.mediaType;
        const QRectF reveal = revealRect(row);
        paintFileRow(painter, row, data, scale, m_icons, [&](QPainter &p, const QRectF &area, double s) {
            double used = 14 * s;
            symbols::paint(p, QRectF(area.right() - 14 * s, area.center().y() - 6 * s, 12 * s, 12 * s),
                           QStringLiteral("folder"), shellcolors::secondaryText());
            if (const QString size = file.size.isEmpty() ? QString() : shownFileSize(file.sizeBytes, file.size);
                !size.isEmpty()) {
                const double w = QFontMetricsF(caption2).horizontalAdvance(size);
                p.setFont(caption2);
                p.setPen(shellcolors::secondaryText());
                p.drawText(QRectF(area.right() - used - 6 * s - w, area.top(), w + 1, area.height()),
                           Qt::AlignVCenter | Qt::AlignRight, size);
                used += 6 * s + w;
            }
            return used;
        });
        Q_UNUSED(reveal);
    }
}

void MatchedFileList::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int row = int(event->position().y() / rowHeight());
    if (row < 0 || row >= m_files.size())
        return;
    const MatchedFile file = m_files.at(row);
    const QRectF rect(0, row * rowHeight(), width(), rowHeight() - 2);
    if (revealRect(rect).adjusted(-4, -4, 4, 4).contains(event->position())) {
        if (onReveal)
            onReveal(file.filePath);
        return;
    }
    if (onFileSelected)
        onFileSelected(file);
}

bool MatchedFileList::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int row = int(help->pos().y() / rowHeight());
        if (row >= 0 && row < m_files.size()
            && revealRect(QRectF(0, row * rowHeight(), width(), rowHeight() - 2)).contains(help->pos()))
            QToolTip::showText(help->globalPos(), localized(QStringLiteral("open_file_location")), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

// ---- LibraryMatchCard ----

LibraryMatchCard::LibraryMatchCard(Inputs inputs, std::function<void(const MatchedFile &)> onFileSelected,
                                   std::function<void()> onToggleExpand,
                                   std::function<void(const QString &path)> reveal, FileIcons &icons,
                                   QWidget *parent)
    : QFrame(parent)
    , m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("libraryMatchCard"));
    // A rebuilt panel finds the keyboard's card again by its library.
    setProperty("focusKey", QStringLiteral("libraryMatchCard:") + m_inputs.match.libraryPath);
    setStyleSheet(QStringLiteral("#libraryMatchCard { %1 }").arg(cardFrameStyle(page2palette::cardBackground(), 6)));
    auto *column = new ScaledVBoxLayout(this, 8);
    setLayout(column);
    setScaledPadding(this, Qt::TopEdge | Qt::BottomEdge | Qt::LeftEdge | Qt::RightEdge, 12);
    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    const LibraryMatch &match = m_inputs.match;
    if (!m_inputs.isFileSelected) {
        m_chevron = new QToolButton(this);
        m_chevron->setObjectName(QStringLiteral("cardChevron"));
        m_chevron->setAutoRaise(true);
        m_chevron->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
        const bool expanded = m_inputs.isExpanded;
        m_chevron->setAccessibleName(localized(expanded ? QStringLiteral("disclosure_collapse")
                                                        : QStringLiteral("disclosure_expand")));
        new ScaleFollower(m_chevron, [chevron = m_chevron, expanded] {
            const int side = scaled(chevron, 10);
            QPixmap pixmap = symbols::pixmap(QStringLiteral("chevron.right"), side, kindcolors::primaryText(),
                                             chevron->devicePixelRatioF());
            if (expanded)
                pixmap = pixmap.transformed(QTransform().rotate(90));
            chevron->setIcon(QIcon(pixmap));
            chevron->setIconSize(QSize(side, side));
            chevron->setFixedWidth(scaled(chevron, 16));
        });
        connect(m_chevron, &QToolButton::clicked, this, [onToggleExpand] {
            if (onToggleExpand)
                onToggleExpand();
        });
        header->addWidget(m_chevron);
    }
    auto *icon = new QLabel(this);
    new ScaleFollower(icon, [icon, &icons, path = match.libraryPath] {
        const int side = scaled(icon, 16);
        icon->setPixmap(icons.icon(path).pixmap(side, side));
        icon->setFixedSize(side, side);
    });
    header->addWidget(icon);
    QLabel *name = elidedLabel(match.libraryName, this);
    name->setObjectName(QStringLiteral("cardLibraryName"));
    setRelativeFont(name, 1.0, false);
    QFont medium = name->font();
    medium.setWeight(QFont::Medium);
    name->setFont(medium);
    name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    header->addWidget(name);
    QLabel *location = elidedLabel(libraryPathPrefix(match.libraryPath, std::nullopt), this);
    location->setObjectName(QStringLiteral("cardLibraryLocation"));
    location->setStyleSheet(QStringLiteral("color: #98989d;"));
    setRelativeFont(location, textStyleFactor(TextStyle::caption2));
    header->addWidget(location, 1);
    QToolButton *revealButton = makeRevealButton(QStringLiteral("folder"), QStringLiteral("open_in_finder"), this);
    connect(revealButton, &QToolButton::clicked, this, [reveal, path = match.libraryPath] {
        if (reveal)
            reveal(path);
    });
    header->addWidget(revealButton);
    column->addLayout(header);

    if (!m_inputs.isFileSelected && m_inputs.isExpanded) {
        m_files = new MatchedFileList(icons, this);
        m_files->setFiles(match.matchedFiles);
        m_files->setHighlight(m_inputs.highlightedFileId, m_inputs.isSectionActive);
        m_files->onFileSelected = std::move(onFileSelected);
        m_files->onReveal = reveal;
        new ScaleFollower(m_files, [files = m_files] { files->setFiles(files->files()); });
        column->addWidget(m_files);
    }
}

void LibraryMatchCard::setHighlight(std::optional<QUuid> id, bool isSectionActive)
{
    m_inputs.highlightedFileId = id;
    m_inputs.isSectionActive = isSectionActive;
    if (m_files)
        m_files->setHighlight(id, isSectionActive);
}

} // namespace rc
