#include "managemedia/DestinationChooser.h"
#include "model/VolumeNames.h"

#include "managemedia/CurrentDistributionPanel.h"
#include "managemedia/PaintedRow.h"
#include "managemedia/SidePanelParts.h"

#include "core/Localizable.h"
#include "model/UiText.h"
#include "linkstatus/LinkStatusModel.h"
#include "model/FileSizeFormat.h"
#include "relink/AutoRelinkViewModel.h"
#include "relink/FixBrokenChoices.h"
#include "relink/LinkStatusLists.h"
#include "ui/FileIcons.h"
#include "ui/LibraryGlyph.h"
#include "ui/ScaledLength.h"
#include "ui/ShellColors.h"
#include "ui/StatusCapsule.h"
#include "ui/SymbolIcons.h"
#include "ui/UITextSizeScaling.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <cmath>

namespace rc::managemedia {

// ---------------------------------------------------------------------------
// Destination chooser

DestinationChooser::DestinationChooser(AutoRelinkViewModel &model, LinkStatusModel &linkStatus, FileIcons &icons,
                                       QWidget *parent)
    : OptionList(parent)
    , m_model(model)
    , m_linkStatus(linkStatus)
    , m_distribution(new CurrentDistributionPanel(icons, this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->addWidget(m_distribution);
    m_layout->addWidget(divider(this));
    m_layout->addStretch(1);
    refresh();
}

void DestinationChooser::refreshDistribution()
{
    const AutoRelinkViewState &s = m_model.state();
    m_distribution->setInputs({s.cachedAllFilesDistribution, m_model.allFilesDistributionTotal(),
                               m_model.currentLibraryPath, {}, false, s.cachedDistributionDenom});
}

void DestinationChooser::refresh()
{
    refreshDistribution();
    // The stretch stays last.
    QLayoutItem *stretch = m_layout->takeAt(m_layout->count() - 1);
    clearRows();
    const AutoRelinkViewState &s = m_model.state();
    const QList<VolumeBarItem> &items = s.cachedLinkStatusVolumeBarItems;
    m_empty = items.isEmpty();
    if (m_empty) {
        auto *empty = new QWidget(this);
        auto *layout = new QVBoxLayout(empty);
        layout->setContentsMargins(16, 24, 16, 24);
        auto *icon = new QLabel(empty);
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(symbols::pixmap(QStringLiteral("externaldrive.badge.questionmark"), scaled(this, 32),
                                        colors::withAlpha(colors::secondary(), 0.5), devicePixelRatioF()));
        auto *text = new QLabel(localized(QStringLiteral("media_change_dest_empty")), empty);
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        styleLabel(text, 10.0 / 13, colors::secondary());
        layout->addWidget(icon);
        layout->addWidget(text);
        addWidget(empty);
        m_layout->addItem(stretch);
        return;
    }
    PaintedRow *keep = addRow(QStringLiteral("keep"), [this] { m_linkStatus.resetMediaChangeVolume(); });
    keep->setParts({radio(!s.selectedVolumeBarName),
                    RowPart::text(localized(QStringLiteral("media_change_target_keep")), colors::primary()),
                    RowPart::spacer()});
    keep->setTinted(!s.selectedVolumeBarName);
    addDivider();
    for (const VolumeBarItem &item : items) {
        PaintedRow *row = nullptr;
        if (item.volumeName == QLatin1String("?")) {
            row = addRow(item.volumeName, {});
            row->setParts({RowPart::symbol(QStringLiteral("questionmark.circle"), colors::secondary()),
                           RowPart::text(UiText::format(QStringLiteral("media_change_dest_unknown %lld"),
                                                        {QString::number(item.selectedCount)}),
                                         colors::secondary(), TextStyle::caption),
                           RowPart::spacer()});
        } else if (item.isAmbiguous) {
            row = addRow(item.volumeName, {});
            row->setParts({RowPart::symbol(QStringLiteral("exclamationmark.triangle.fill"), colors::orange()),
                           RowPart::text(displayedVolumeName(item.volumeName), colors::secondary()),
                           RowPart::text(localized(QStringLiteral("media_change_dest_ambiguous_reason")),
                                         colors::secondary(), TextStyle::caption2),
                           RowPart::spacer()});
            row->setOpacity(0.6);
            row->setToolTip(localized(QStringLiteral("volume_ambiguous_tooltip")));
        } else if (item.isOffline) {
            row = addRow(item.volumeName, {});
            row->setSpacing(6);
            row->setParts({RowPart::symbol(QStringLiteral("circle"), colors::secondary()),
                           RowPart::drive(item.isNetwork, item.isInternal),
                           RowPart::text(keyed(QStringLiteral("media_change_dist_consolidate %@"),
                                               displayedVolumeName(item.volumeName)),
                                         colors::secondary()),
                           RowPart::capsule(QStringLiteral("externaldrive.badge.xmark"),
                                            displayedVolumeName(item.volumeName), colors::orange()),
                           RowPart::spacer()});
        } else {
            const QString name = item.volumeName;
            const bool chosen = s.selectedVolumeBarName == name;
            row = addRow(name, [this, name] { m_linkStatus.selectMediaChangeVolume(name); });
            row->setSpacing(6);
            row->setParts({radio(chosen), RowPart::drive(item.isNetwork, item.isInternal),
                           RowPart::text(keyed(QStringLiteral("media_change_dist_consolidate %@"),
                                               displayedVolumeName(name)),
                                         colors::primary()),
                           RowPart::spacer()});
            row->setTinted(chosen);
        }
        addDivider();
    }
    m_layout->addItem(stretch);
}

} // namespace rc::managemedia
