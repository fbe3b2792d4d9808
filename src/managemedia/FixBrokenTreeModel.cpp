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
#include "ui/KeyedListUpdate.h"
#include "ui/SymbolIcons.h"

#include <QFontMetricsF>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <cmath>

namespace rc::managemedia {

namespace {

// A child's internal id: its section's kind, 0 being a section row's.
quintptr childId(FixBrokenTreeModel::Section section)
{
    return quintptr(section) + 1;
}

} // namespace

void FixBrokenTreeModel::setEntries(const QList<RelinkEntry> &visible)
{
    QHash<QUuid, BrokenRowText> cache;
    QList<Row> offlineRows, brokenRows;
    for (const RelinkEntry &entry : visible) {
        const auto it = m_cache.constFind(entry.id);
        const bool reusable = it != m_cache.cend() && it->candidates.size() == entry.alternatives.size();
        BrokenRowText text = reusable ? *it : makeBrokenRowText(entry);
        cache.insert(entry.id, text);
        (entry.isOfflineDrive ? offlineRows : brokenRows).append({entry, std::move(text)});
    }
    m_cache = std::move(cache);
    QList<Part> sections;
    if (!offlineRows.isEmpty())
        sections.append({Section::offline, KeyedRows<Row>(offlineRows)});
    if (!brokenRows.isEmpty())
        sections.append({Section::broken, KeyedRows<Row>(brokenRows)});

    // A choice or a status changed: the rows say so (noted as they are
    // compared), and the rows' heights are asked again.
    bool changed = false;
    const auto drawsSame = [&changed](const Row &was, const Row &now) {
        const RelinkEntry &a = was.entry;
        const RelinkEntry &b = now.entry;
        const bool same = a.selectedAlternativeIndex == b.selectedAlternativeIndex && a.status == b.status
                          && a.alternatives.size() == b.alternatives.size() && a.brokenFile.name == b.brokenFile.name
                          && a.brokenFile.mediaType == b.brokenFile.mediaType
                          && a.brokenFile.modificationDate == b.brokenFile.modificationDate
                          && a.displaySizeBytes == b.displaySizeBytes
                          && a.displayDurationSeconds == b.displayDurationSeconds;
        changed |= !same;
        return same;
    };
    const auto entryId = [](const Row &row) { return row.entry.id; };
    // The rows of each section that stays first, under its row as it is;
    // then the sections that went and came. A section row draws its kind
    // and its count.
    QList<Section> recounted;
    for (const Part &part : std::as_const(sections)) {
        for (int row = 0; row < m_sections.size(); ++row) {
            if (m_sections.at(row).section != part.section)
                continue;
            if (m_sections.at(row).rows.size() != part.rows.size())
                recounted.append(part.section);
            updateKeyedRows(*this, index(row, 0), m_sections.edit(row).rows, part.rows.list(), entryId, drawsSame);
            break;
        }
    }
    const auto sectionKind = [](const Part &part) { return int(part.section); };
    updateKeyedRows(*this, {}, m_sections, std::move(sections), sectionKind,
                    [](const Part &, const Part &) { return true; });
    for (const Section section : std::as_const(recounted)) {
        const QModelIndex header = index(sectionRow(childId(section)), 0);
        emit dataChanged(header, header);
    }
    if (changed)
        relayout();
}

void FixBrokenTreeModel::relayout()
{
    emit layoutAboutToBeChanged();
    emit layoutChanged();
}

int FixBrokenTreeModel::sectionRow(quintptr id) const
{
    for (int row = 0; row < m_sections.size(); ++row)
        if (childId(m_sections.at(row).section) == id)
            return row;
    return -1;
}

QModelIndex FixBrokenTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return row < m_sections.size() ? createIndex(row, 0, quintptr(0)) : QModelIndex();
    if (parent.internalId() != 0 || parent.row() >= m_sections.size())
        return {};
    const Part &part = m_sections.at(parent.row());
    if (row >= part.rows.size())
        return {};
    return createIndex(row, 0, childId(part.section));
}

QModelIndex FixBrokenTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    const int row = sectionRow(child.internalId());
    return row < 0 ? QModelIndex() : createIndex(row, 0, quintptr(0));
}

int FixBrokenTreeModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_sections.size());
    if (parent.internalId() != 0)
        return 0;
    return int(m_sections.at(parent.row()).rows.size());
}

QVariant FixBrokenTreeModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    if (isSection(index))
        return int(m_sections.at(index.row()).section);
    return entry(index).brokenFile.name;
}

const FixBrokenTreeModel::Row &FixBrokenTreeModel::rowAt(const QModelIndex &index) const
{
    return m_sections.at(sectionRow(index.internalId())).rows.at(index.row());
}

const RelinkEntry &FixBrokenTreeModel::entry(const QModelIndex &index) const
{
    return rowAt(index).entry;
}

const BrokenRowText &FixBrokenTreeModel::text(const QModelIndex &index) const
{
    return rowAt(index).text;
}

} // namespace rc::managemedia
