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
    if (sameIds(m_entries, entries)) {
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const LinkStatusEntry &now = entries[i];
            const LinkStatusEntry &was = m_entries[i];
            const bool changed = now.selectedLocationIndex != was.selectedLocationIndex
                                 || now.currentLocationIndex != was.currentLocationIndex || !(now.status == was.status)
                                 || now.allLocations.size() != was.allLocations.size();
            const bool resized = now.allLocations.size() != was.allLocations.size();
            m_entries[i] = now;
            if (changed) {
                m_texts[i] = textOf(now);
                if (resized) {
                    // A new height: the view lays the rows out again.
                    emit layoutAboutToBeChanged();
                    emit layoutChanged();
                }
                emit dataChanged(index(int(i)), index(int(i)));
            }
        }
        return;
    }
    QList<LocationRowText> texts;
    texts.reserve(entries.size());
    for (const LinkStatusEntry &entry : entries)
        texts.append(textOf(entry));
    beginResetModel();
    m_entries = entries;
    m_texts = std::move(texts);
    endResetModel();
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
        return m_entries[index.row()].file.name;
    return {};
}

} // namespace rc::managemedia
