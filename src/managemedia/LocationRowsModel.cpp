#include "managemedia/LocationRowsModel.h"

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

void LocationRowsModel::setEntries(const QList<LinkStatusEntry> &entries)
{
    const auto textOf = [this](const LinkStatusEntry &entry) {
        const auto it = m_cache.constFind(entry.id);
        if (it != m_cache.cend() && it->locations.size() == entry.allLocations.size()) {
            bool same = true;
            for (qsizetype i = 0; same && i < entry.allLocations.size(); ++i)
                same = it->locations[i].raw == entry.allLocations[i].absolutePath;
            if (same)
                return *it;
        }
        LocationRowText made = makeLocationRowText(entry);
        m_cache.insert(entry.id, made);
        return made;
    };
    QList<LocationRowText> texts;
    texts.reserve(entries.size());
    for (const LinkStatusEntry &entry : entries)
        texts.append(textOf(entry));
    const auto entryId = [](const LinkStatusEntry &entry) { return entry.id; };
    const KeyedListPlan plan = keyedListPlan(m_entries.list(), entries, entryId, entryId);
    // A kept row with another number of locations has another height: the
    // view lays the rows out again.
    bool resized = false;
    const QList<bool> changed = plan.keptRowsWhere([&](qsizetype was, qsizetype now) {
        const LinkStatusEntry &a = m_entries.list().at(was);
        const LinkStatusEntry &b = entries.at(now);
        if (a.allLocations.size() != b.allLocations.size()) {
            resized = true;
            return true;
        }
        for (qsizetype i = 0; i < a.allLocations.size(); ++i)
            if (a.allLocations[i].absolutePath != b.allLocations[i].absolutePath)
                return true;
        return a.selectedLocationIndex != b.selectedLocationIndex || a.currentLocationIndex != b.currentLocationIndex
               || !(a.status == b.status) || a.isOriginal != b.isOriginal || a.file.name != b.file.name
               || a.file.mediaType != b.file.mediaType || a.cachedSizeString != b.cachedSizeString
               || a.allLocationModes != b.allLocationModes;
    });
    m_entries.beginUpdate(entries, plan);
    m_texts.beginUpdate(std::move(texts), plan);
    runKeyedListPlanOn(*this, {}, plan, m_entries, m_texts);
    emitChangedRuns(*this, {}, changed);
    if (resized)
        relayout();
}

void LocationRowsModel::relayout()
{
    emit layoutAboutToBeChanged();
    emit layoutChanged();
}

int LocationRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant LocationRowsModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::DisplayRole && index.isValid())
        return m_entries.at(index.row()).file.name;
    return {};
}

} // namespace rc::managemedia
