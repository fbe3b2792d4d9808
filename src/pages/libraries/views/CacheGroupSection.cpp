#include "pages/libraries/views/CacheGroupSection.h"
#include "model/FileSizeFormat.h"
#include "model/UiText.h"

#include "pages/libraries/views/CacheCardColors.h"
#include "pages/libraries/views/Page1Widgets.h"
#include "ui/KindColors.h"
#include "ui/ScaledFrames.h"
#include "ui/ScaledLayouts.h"
#include "ui/ShellColors.h"

#include <QLabel>

namespace rc {

CacheGroupSection::CacheGroupSection(CacheGroup group, FileManagerRequests files, QWidget *parent)
    : QWidget(parent), m_group(group), m_files(std::move(files)), m_types(cacheTypesOfGroup(group))
{
    auto *stack = new ScaledVBoxLayout(this, 4);
    this->setLayout(stack);
    stack->setContentsMargins(0, 0, 0, 0);
    auto *header = new QWidget(this);
    auto *row = new ScaledHBoxLayout(header, 6);
    header->setLayout(row);
    row->setContentsMargins(0, 0, 0, 0);
    m_folder = new SymbolButton(QStringLiteral("folder.fill"), shellcolors::accent(), QStringLiteral("open_in_finder"),
                                TextStyle::caption2, header);
    connect(m_folder, &QToolButton::clicked, this, [this] {
        if (m_location && m_files.reveal)
            m_files.reveal(*m_location);
    });
    row->addWidget(m_folder);
    auto *name = styledLabel(cacheGroupLocalizedName(group), TextStyle::caption, kindcolors::primaryText(), header,
                             QFont::Medium);
    name->setToolTip(cacheGroupRegenerationText(group));
    row->addWidget(name);
    row->addStretch();
    m_total = styledLabel(QString(), TextStyle::caption, kindcolors::primaryText(), header, QFont::Medium);
    row->addWidget(m_total);
    m_delete = new SymbolButton(QStringLiteral("trash"), trashColor(0), QString(), TextStyle::caption2, header);
    m_delete->setAccessibleName(UiText::format(QStringLiteral("delete_named %@"), {cacheGroupLocalizedName(group)}));
    connect(m_delete, &QToolButton::clicked, this, &CacheGroupSection::deleteGroupRequested);
    row->addWidget(m_delete);
    stack->addWidget(header);
    auto *rows = new QWidget(this);
    auto *rowStack = new ScaledVBoxLayout(rows, 3);
    rows->setLayout(rowStack);
    rowStack->setContentsMargins(0, 0, 0, 0);
    setScaledPadding(rows, Qt::LeftEdge, 16);
    for (int i = 0; i < m_types.size(); ++i) {
        auto *item = new CacheItemRow(rows);
        const CacheType type = m_types[i];
        connect(item, &CacheItemRow::deleteRequested, this, [this, type] { emit deleteItemRequested(type); });
        rowStack->addWidget(item);
        m_rows.append(item);
    }
    stack->addWidget(rows);
}

void CacheGroupSection::setContent(qint64 totalBytes, const QList<CacheItemData> &items,
                                   std::optional<QString> locationPath)
{
    m_location = std::move(locationPath);
    m_folder->setEnabled(m_location.has_value());
    m_folder->setColor(m_location ? shellcolors::accent() : shellcolors::secondaryText());
    m_total->setText(formatFileSize(totalBytes, NoSizeText::zeroKBAtZero));
    m_delete->setColor(trashColor(totalBytes));
    m_delete->setEnabled(totalBytes != 0);
    for (int i = 0; i < items.size() && i < m_rows.size(); ++i)
        m_rows[i]->setItem(items[i]);
}

} // namespace rc
