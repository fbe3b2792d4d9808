#include "managemedia/RecoveryPolicy.h"
#include "model/VolumeNames.h"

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
// Recovery policy

RecoveryPolicy::RecoveryPolicy(AutoRelinkViewModel &model, QWidget *parent)
    : OptionList(parent)
    , m_model(model)
{
    refresh();
}

void RecoveryPolicy::refresh()
{
    clearRows();
    const AutoRelinkViewState &s = m_model.state();
    PaintedRow *matched = addRow(QStringLiteral("matchedOnly"),
                                 [this] { m_model.setFixBrokenMatchedOnly(!m_model.state().fixBrokenMatchedOnly); });
    matched->setPadding(6, 12);
    matched->setParts({RowPart::symbol(s.fixBrokenMatchedOnly ? QStringLiteral("checkmark.square.fill")
                                                              : QStringLiteral("square"),
                                       s.fixBrokenMatchedOnly ? colors::blue() : colors::secondary(), TextStyle::caption),
                       RowPart::text(localized(QStringLiteral("fixbroken_matched_only")), colors::primary(),
                                     TextStyle::caption),
                       RowPart::spacer(8)});
    addDivider();
    const bool none = selectedBrokenEntryCount(s.entries, s.searchText) == 0;
    PaintedRow *noneRow = addRow(QStringLiteral("none"), [this] { m_model.clearRecoveryVolume(); });
    noneRow->setParts({radio(none), RowPart::text(localized(QStringLiteral("fixbroken_recover_none")), colors::primary()),
                       RowPart::spacer()});
    noneRow->setTinted(none);
    for (const VolumeBarItem &item : s.cachedFixBrokenVolumeBarItems) {
        const QString name = item.volumeName;
        const bool chosen = s.selectedRecoveryVolumeName == name;
        PaintedRow *row = addRow(name, item.isOffline ? std::function<void()>() : [this, name] {
            m_model.selectRecoveryVolume(name);
        });
        row->setSpacing(6);
        QList<RowPart> parts{radio(chosen), RowPart::drive(item.isNetwork, item.isInternal),
                             RowPart::text(keyed(QStringLiteral("fixbroken_recover_to_volume %@"), displayedVolumeName(name)),
                                           item.isOffline ? colors::secondary() : colors::primary()),
                             RowPart::spacer(4)};
        if (item.currentCount >= 1)
            parts.append(RowPart::text(counted(item.currentCount), colors::blue(), TextStyle::caption2));
        row->setParts(parts);
        row->setTinted(chosen);
        row->setOpacity(item.isOffline ? 0.5 : 1);
    }
    const auto note = [this](const QString &symbol, const QString &text, QColor color) {
        addDivider();
        auto *holder = new QWidget(this);
        auto *layout = new QHBoxLayout(holder);
        layout->setContentsMargins(12, 8, 12, 8);
        layout->setSpacing(4);
        auto *icon = new QLabel(holder);
        icon->setPixmap(symbols::pixmap(symbol, scaled(this, 11), color, devicePixelRatioF()));
        icon->setAlignment(Qt::AlignTop);
        auto *label = new QLabel(text, holder);
        label->setWordWrap(true);
        styleLabel(label, 10.0 / 13, color);
        layout->addWidget(icon, 0, Qt::AlignTop);
        layout->addWidget(label, 1);
        addWidget(holder);
    };
    if (const int unmatched = unmatchedBrokenEntryCount(s.entries, s.searchText); unmatched >= 1)
        note(QStringLiteral("exclamationmark.triangle"),
             UiText::format(QStringLiteral("fixbroken_policy_manual %lld"), {QString::number(unmatched)}),
             colors::orange());
    if (hasTargetNameMatches(s.entries))
        note(QStringLiteral("info.circle"), localized(QStringLiteral("fixbroken_policy_target_name")), colors::secondary());
}

} // namespace rc::managemedia
