#include "managemedia/WindowParts.h"

#include "appservices/AppPreferences.h"
#include "core/Localizable.h"
#include "linkstatus/LinkStatusModel.h"
#include "linkstatus/LinkStatusPaths.h"
#include "managemedia/CurrentDistributionPanel.h"
#include "managemedia/DestinationChooser.h"
#include "managemedia/ExternalizeTarget.h"
#include "managemedia/PaintedRow.h"
#include "managemedia/ProjectionBar.h"
#include "managemedia/RecoveryPolicy.h"
#include "managemedia/StatusLegend.h"
#include "mediafolders/FolderLookups.h"
#include "model/MediaFolderEventBus.h"
#include "platform/FileManagerActions.h"
#include "relink/AutoRelinkViewModel.h"
#include "relink/FixBrokenChoices.h"
#include "relink/LinkStatusLists.h"
#include "relink/RelinkVolumes.h"
#include "ui/ClickToFocusTextField.h"
#include "ui/DonutProgressView.h"
#include "ui/DraggableDivider.h"
#include "ui/ScaleFollower.h"
#include "ui/ScaledLength.h"
#include "ui/ShellColors.h"
#include "ui/SymbolIcons.h"
#include "ui/UITextSizeScaling.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QShowEvent>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace rc::managemedia {

void colour(QLabel *label, const QColor &color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

QLabel *label(const QString &text, double factor, const QColor &color, QWidget *parent)
{
    auto *out = new QLabel(text, parent);
    setRelativeFont(out, factor);
    colour(out, color);
    return out;
}

QLabel *symbolLabel(const QString &name, double points, const QColor &color, QWidget *parent)
{
    auto *out = new QLabel(parent);
    out->setAlignment(Qt::AlignCenter);
    new ScaleFollower(out, [out, name, points, color] {
        out->setPixmap(symbols::pixmap(name, scaled(out, points), color, out->devicePixelRatioF()));
    });
    return out;
}

QFrame *plainDivider(QWidget *parent, Qt::Orientation orientation)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(orientation == Qt::Horizontal ? QFrame::HLine : QFrame::VLine);
    if (orientation == Qt::Horizontal)
        line->setFixedHeight(1);
    else
        line->setFixedWidth(1);
    line->setStyleSheet(QStringLiteral("background: rgba(255,255,255,26); border: none;"));
    return line;
}

void paintPanel(QWidget *widget)
{
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colors::panelGrey());
    widget->setPalette(palette);
}

QWidget *emptyPane(const QString &symbol, const QString &title, const QString &subtitle, const QString &hint,
                   QLabel **subtitleOut)
{
    auto *pane = new QWidget;
    paintPanel(pane);
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(24, 0, 24, 0);
    layout->setSpacing(8);
    layout->addStretch(1);
    layout->addWidget(symbolLabel(symbol, 40, colors::withAlpha(colors::secondary(), 0.5), pane), 0, Qt::AlignHCenter);
    auto *titleLabel = label(localized(title), 1.0, colors::secondary(), pane);
    titleLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(titleLabel, 0, Qt::AlignHCenter);
    if (!subtitle.isEmpty() || subtitleOut) {
        auto *sub = label(subtitle.isEmpty() ? QString() : localized(subtitle), 10.0 / 13,
                          colors::withAlpha(colors::secondary(), 0.8), pane);
        sub->setAlignment(Qt::AlignCenter);
        sub->setWordWrap(true);
        // A fixed width: the layout then asks the wrapped text's height for
        // the width it really gets (an aligned label keeps its hint's height
        // and clips the second line).
        sub->setFixedWidth(360);
        layout->addWidget(sub, 0, Qt::AlignHCenter);
        if (subtitleOut)
            *subtitleOut = sub;
    }
    if (!hint.isEmpty()) {
        auto *hintRow = new QWidget(pane);
        hintRow->setFixedWidth(340);
        auto *row = new QHBoxLayout(hintRow);
        row->setContentsMargins(0, 6, 0, 0);
        row->setSpacing(6);
        row->addWidget(symbolLabel(QStringLiteral("lightbulb"), 10, colors::blue(), hintRow), 0, Qt::AlignTop);
        auto *text = label(localized(hint), 10.0 / 13, colors::secondary(), hintRow);
        text->setWordWrap(true);
        // The wrapped hint keeps the height of its lines at the width it gets
        // (a row's layout would give it one line's height and clip the rest).
        text->setFixedWidth(340 - 10 - 6);
        new ScaleFollower(text, [text] { text->setMinimumHeight(text->heightForWidth(text->width())); });
        row->addWidget(text, 1);
        layout->addWidget(hintRow, 0, Qt::AlignHCenter);
    }
    layout->addStretch(1);
    return pane;
}

QWidget *loadingPane(const QString &textKey)
{
    auto *pane = new QWidget;
    paintPanel(pane);
    auto *layout = new QVBoxLayout(pane);
    layout->setSpacing(12);
    layout->addStretch(1);
    auto *donut = new DonutProgressView(20, 2.5, pane);
    donut->setProgress(std::optional<double>());
    layout->addWidget(donut, 0, Qt::AlignHCenter);
    auto *text = label(localized(textKey), 1.0, colors::secondary(), pane);
    layout->addWidget(text, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return pane;
}

} // namespace rc::managemedia
