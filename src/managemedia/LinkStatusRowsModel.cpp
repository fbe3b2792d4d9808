#include "managemedia/LinkStatusRowsModel.h"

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

void LinkStatusRowsModel::setEntries(const QList<LinkStatusEntry> &entries)
{
    // Texts are kept per entry across searches: a keystroke that brings rows
    // back finds their texts made.
    const auto textOf = [this](const LinkStatusEntry &entry) {
        std::shared_ptr<const LinkStatusRowText> &cached = m_cache[entry.id];
        if (!cached || cached->madeFromTarget != entry.currentTargetPath
            || cached->madeFromResolution != entry.resolutionState
            || cached->madeFromMissingReference != entry.file.isMissingReference
            || (cached->state == Tab1DisplayState::original) != entry.isOriginal)
            cached = std::make_shared<const LinkStatusRowText>(makeLinkStatusRowText(entry));
        return cached;
    };
    QList<std::shared_ptr<const LinkStatusRowText>> texts;
    texts.reserve(entries.size());
    for (const LinkStatusEntry &entry : entries)
        texts.append(textOf(entry));
    const auto entryId = [](const LinkStatusEntry &entry) { return entry.id; };
    const KeyedListPlan plan = keyedListPlan(m_entries.list(), entries, entryId, entryId);
    const QList<bool> changed = plan.keptRowsWhere([&](qsizetype was, qsizetype now) {
        const LinkStatusEntry &a = m_entries.list().at(was);
        const LinkStatusEntry &b = entries.at(now);
        return m_texts.list().at(was) != texts.at(now) || a.cachedSizeString != b.cachedSizeString
               || a.file.name != b.file.name;
    });
    m_entries.beginUpdate(entries, plan);
    m_texts.beginUpdate(std::move(texts), plan);
    runKeyedListPlanOn(*this, {}, plan, m_entries, m_texts);
    emitChangedRuns(*this, {}, changed);
}

int LinkStatusRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant LinkStatusRowsModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::DisplayRole && index.isValid())
        return m_entries.at(index.row()).file.name;
    return {};
}

} // namespace rc::managemedia
