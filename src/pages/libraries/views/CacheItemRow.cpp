#include "pages/libraries/views/CacheItemRow.h"
#include "model/UiText.h"

#include "core/Localizable.h"
#include "model/FileSizeFormat.h"
#include "pages/libraries/views/CacheCardColors.h"
#include "pages/libraries/views/Page1Widgets.h"
#include "ui/KindColors.h"
#include "ui/ScaledLayouts.h"

#include <QLabel>

namespace rc {

namespace {

struct ItemKeys {
    CacheType type;
    const char *label;
    const char *sublabel;
};
constexpr ItemKeys kItems[] = {
    {CacheType::renderFiles, "render_files", "effects_transitions_color"},
    {CacheType::analysisFiles, "analysis_files", "waveforms_analysis"},
    {CacheType::transcodedMedia, "optimized_media", "prores_conversion"},
    {CacheType::proxyMedia, "proxy_media", "low_resolution"},
};

} // namespace

QList<CacheItemData> cacheItemsOf(CacheGroup group, const FCPRenderStats &stats, const QSet<CacheType> &highlighted)
{
    QList<CacheItemData> items;
    for (CacheType type : cacheTypesOfGroup(group)) {
        for (const ItemKeys &keys : kItems) {
            if (keys.type != type)
                continue;
            const qint64 bytes = RenderCardController::bytesOf(stats, type);
            items.append({type, localized(QString::fromLatin1(keys.label)),
                          localized(QString::fromLatin1(keys.sublabel)), formatFileSize(bytes, NoSizeText::zeroKBAtZero), bytes,
                          highlighted.contains(type)});
        }
    }
    return items;
}

CacheItemRow::CacheItemRow(QWidget *parent) : QWidget(parent)
{
    auto *row = new ScaledHBoxLayout(this, 6);
    this->setLayout(row);
    row->setContentsMargins(0, 0, 0, 0);
    m_label = styledLabel(QString(), TextStyle::caption2, kindcolors::primaryText(), this);
    row->addWidget(m_label);
    row->addStretch();
    m_size = styledLabel(QString(), TextStyle::caption2, kindcolors::primaryText(), this, QFont::Medium);
    row->addWidget(m_size);
    m_delete = new SymbolButton(QStringLiteral("trash"), trashColor(0), QString(), TextStyle::caption2, this);
    connect(m_delete, &QToolButton::clicked, this, &CacheItemRow::deleteRequested);
    row->addWidget(m_delete);
}

void CacheItemRow::setItem(const CacheItemData &item)
{
    m_label->setText(item.label);
    m_label->setToolTip(item.sublabel);
    // The symbol alone says nothing to a screen reader.
    m_delete->setAccessibleName(UiText::format(QStringLiteral("delete_named %@"), {item.label}));
    m_size->setText(item.size);
    setLabelColor(m_size, item.isHighlighted ? kindcolors::orange() : kindcolors::primaryText());
    m_delete->setColor(trashColor(item.bytes));
    m_delete->setEnabled(item.bytes != 0);
}

} // namespace rc
