#include "managemedia/ExternalizeTarget.h"
#include "model/VolumeNames.h"

#include "managemedia/PaintedRow.h"
#include "managemedia/SidePanelParts.h"

#include "core/Localizable.h"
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
// Externalize target

ExternalizeTarget::ExternalizeTarget(AutoRelinkViewModel &model, LinkStatusModel &linkStatus, QWidget *parent)
    : OptionList(parent)
    , m_model(model)
    , m_linkStatus(linkStatus)
{
    refresh();
}

void ExternalizeTarget::refresh()
{
    clearRows();
    const AutoRelinkViewState &s = m_model.state();
    PaintedRow *keep = addRow(QStringLiteral("keep"), [this] { m_linkStatus.resetExternalizeVolume(); });
    keep->setParts({radio(!s.selectedExternalizeVolumeName),
                    RowPart::text(localized(QStringLiteral("externalize_keep_none")), colors::primary()),
                    RowPart::spacer()});
    keep->setTinted(!s.selectedExternalizeVolumeName);
    addDivider();
    for (const VolumeBarItem &item : s.cachedExternalizeVolumeBarItems) {
        const QString name = item.volumeName;
        PaintedRow *row = nullptr;
        if (item.isOffline) {
            row = addRow(name, {});
            row->setSpacing(6);
            row->setParts({RowPart::symbol(QStringLiteral("circle"), colors::secondary()),
                           RowPart::drive(item.isNetwork, item.isInternal),
                           RowPart::text(keyed(QStringLiteral("externalize_to_volume %@"), displayedVolumeName(name)),
                                         colors::secondary()),
                           RowPart::capsule(QStringLiteral("externaldrive.badge.xmark"), displayedVolumeName(name),
                                            colors::orange()),
                           RowPart::spacer(4)});
        } else {
            const bool chosen = s.selectedExternalizeVolumeName == name;
            row = addRow(name, [this, name] { m_linkStatus.selectExternalizeVolume(name); });
            row->setSpacing(6);
            QList<RowPart> parts{radio(chosen), RowPart::drive(item.isNetwork, item.isInternal),
                                 RowPart::text(keyed(QStringLiteral("externalize_to_volume %@"), displayedVolumeName(name)),
                                               colors::primary())};
            if (item.selectedCount >= 1)
                parts.append(RowPart::text(counted(item.selectedCount), colors::blue(), TextStyle::caption2));
            parts.append(RowPart::spacer(4));
            row->setParts(parts);
            row->setTinted(chosen);
        }
        addDivider();
    }
    const ExternalizeSummary summary = m_model.externalizeSummary();
    m_receipt.clear();
    if (summary.count < 1)
        return;
    const QString library = formatFileSize(summary.originalBytes);
    m_receipt = {localized(QStringLiteral("externalize_receipt_library_prefix")) + library + QStringLiteral("  →  "),
                 formatFileSize(std::max<qint64>(0, summary.originalBytes - summary.bytes)),
                 QStringLiteral("  (\u2212") + formatFileSize(summary.bytes) + u')'};
    auto *receipt = new QWidget(this);
    auto *layout = new QVBoxLayout(receipt);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(3);
    auto *line = new QLabel(receipt);
    line->setTextFormat(Qt::RichText);
    line->setWordWrap(true);
    setRelativeFont(line, 10.0 / 13);
    line->setText(QStringLiteral("<span style='color:%1'>%2</span><span style='color:%3'>%4</span><span style='color:%5'>%6</span>")
                      .arg(colors::secondary().name(), m_receipt[0].toHtmlEscaped(), colors::blue().name(),
                           m_receipt[1].toHtmlEscaped(), colors::green().name(), m_receipt[2].toHtmlEscaped()));
    auto *warning = new QLabel(localized(QStringLiteral("externalize_receipt_warning")), receipt);
    warning->setWordWrap(true);
    styleLabel(warning, 10.0 / 13, colors::orange());
    layout->addWidget(line);
    layout->addWidget(warning);
    addWidget(receipt);
}

} // namespace rc::managemedia
