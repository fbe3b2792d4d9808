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
    if (sameIds(m_entries, entries)) {
        for (qsizetype i = 0; i < entries.size(); ++i) {
            std::shared_ptr<const LinkStatusRowText> text = textOf(entries[i]);
            const bool changed = text != m_texts[i] || entries[i].cachedSizeString != m_entries[i].cachedSizeString
                                 || entries[i].file.name != m_entries[i].file.name;
            if (changed) {
                m_entries[i] = entries[i];
                m_texts[i] = std::move(text);
                emit dataChanged(index(int(i)), index(int(i)));
            }
        }
        return;
    }
    QList<std::shared_ptr<const LinkStatusRowText>> texts;
    texts.reserve(entries.size());
    for (const LinkStatusEntry &entry : entries)
        texts.append(textOf(entry));
    beginResetModel();
    m_entries = entries;
    m_texts = std::move(texts);
    endResetModel();
}

int LinkStatusRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant LinkStatusRowsModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::DisplayRole && index.isValid())
        return m_entries[index.row()].file.name;
    return {};
}

} // namespace rc::managemedia
