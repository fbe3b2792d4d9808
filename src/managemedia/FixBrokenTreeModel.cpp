#include "managemedia/FixBrokenTreeModel.h"

#include "managemedia/ListRowDrawing.h"
#include "core/Localizable.h"
#include "linkstatus/LinkStatusPaths.h"
#include "model/FileSizeFormat.h"
#include "model/VolumeNames.h"
#include "preview/AttributeMatchBadge.h"
#include "relink/LinkStatusLists.h"
#include "ui/FileIcons.h"
#include "ui/LibraryGlyph.h"
#include "ui/LibraryLabels.h"
#include "ui/ShellColors.h"
#include "ui/StatusCapsule.h"
#include "ui/SymbolIcons.h"

#include <QFontMetricsF>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <cmath>

namespace rc::managemedia {

void FixBrokenTreeModel::setEntries(const QList<RelinkEntry> &visible)
{
    QList<BrokenRowText> texts;
    texts.reserve(visible.size());
    QHash<QUuid, BrokenRowText> cache;
    for (const RelinkEntry &entry : visible) {
        const auto it = m_cache.constFind(entry.id);
        const bool reusable = it != m_cache.cend() && it->candidates.size() == entry.alternatives.size();
        BrokenRowText text = reusable ? *it : makeBrokenRowText(entry);
        cache.insert(entry.id, text);
        texts.append(std::move(text));
    }
    QList<Part> sections;
    Part offline{Section::offline, {}}, broken{Section::broken, {}};
    for (qsizetype i = 0; i < visible.size(); ++i)
        (visible[i].isOfflineDrive ? offline : broken).rows.append(int(i));
    if (!offline.rows.isEmpty())
        sections.append(offline);
    if (!broken.rows.isEmpty())
        sections.append(broken);

    bool sameShape = sections.size() == m_sections.size() && sameIds(m_entries, visible);
    for (qsizetype i = 0; sameShape && i < sections.size(); ++i)
        sameShape = sections[i].section == m_sections[i].section && sections[i].rows == m_sections[i].rows;
    if (sameShape) {
        // A choice or a status changed: the rows say so, the tree stays.
        for (qsizetype i = 0; i < visible.size(); ++i) {
            m_entries[i] = visible[i];
            m_texts[i] = texts[i];
        }
        m_cache = std::move(cache);
        for (int s = 0; s < int(m_sections.size()); ++s) {
            const QModelIndex parent = index(s, 0);
            emit dataChanged(index(0, 0, parent), index(int(m_sections[s].rows.size()) - 1, 0, parent));
        }
        emit layoutAboutToBeChanged();
        emit layoutChanged();
        return;
    }
    beginResetModel();
    m_entries = visible;
    m_texts = std::move(texts);
    m_sections = std::move(sections);
    m_cache = std::move(cache);
    endResetModel();
}

void FixBrokenTreeModel::relayout()
{
    emit layoutAboutToBeChanged();
    emit layoutChanged();
}

QModelIndex FixBrokenTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return row < m_sections.size() ? createIndex(row, 0, quintptr(0)) : QModelIndex();
    if (parent.internalId() != 0)
        return {};
    if (row >= m_sections[parent.row()].rows.size())
        return {};
    return createIndex(row, 0, quintptr(parent.row() + 1));
}

QModelIndex FixBrokenTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    return createIndex(int(child.internalId() - 1), 0, quintptr(0));
}

int FixBrokenTreeModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_sections.size());
    if (parent.internalId() != 0)
        return 0;
    return int(m_sections[parent.row()].rows.size());
}

QVariant FixBrokenTreeModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    if (isSection(index))
        return int(m_sections[index.row()].section);
    return entry(index).brokenFile.name;
}

const RelinkEntry &FixBrokenTreeModel::entry(const QModelIndex &index) const
{
    return m_entries[m_sections[int(index.internalId() - 1)].rows[index.row()]];
}

const BrokenRowText &FixBrokenTreeModel::text(const QModelIndex &index) const
{
    return m_texts[m_sections[int(index.internalId() - 1)].rows[index.row()]];
}

} // namespace rc::managemedia
