#include "pages/management/views/LibraryListView.h"
#include "core/Localizable.h"

#include "monitored/MonitoredFoldersManager.h"
#include "pages/management/Page3Keyboard.h"
#include "pages/management/Page3Library.h"
#include "pages/management/Page3LoadPipeline.h"
#include "pages/management/Page3Reanalysis.h"
#include "pages/management/Page3ViewModel.h"
#include "pages/management/views/Page3ViewKit.h"
#include "pages/management/views/Page3ViewRules.h"
#include "ui/FocusEntry.h"
#include "ui/KeyedListUpdate.h"
#include "ui/KindColors.h"
#include "ui/LibraryGlyph.h"
#include "ui/ShellColors.h"

#include <QFileInfo>
#include <QPainter>
#include <QStyledItemDelegate>

namespace rc::page3 {

namespace {

struct LibraryEntry {
    QString path;
    bool enabled = true;
};

// The libraries of the monitored folders, keyed by path: a folder's scan
// that brings or takes libraries keeps the other rows where they are.
class LibraryRowsModel final : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_entries.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        const LibraryEntry &entry = m_entries.at(index.row());
        if (role == Qt::DisplayRole)
            return QFileInfo(entry.path).completeBaseName();
        if (role == Qt::UserRole)
            return entry.path;
        if (role == Qt::UserRole + 1)
            return entry.enabled;
        return {};
    }
    void setEntries(QList<LibraryEntry> next)
    {
        updateKeyedRows(
            *this, {}, m_entries, std::move(next), [](const LibraryEntry &entry) { return entry.path; },
            [](const LibraryEntry &a, const LibraryEntry &b) { return a.enabled == b.enabled; });
    }

private:
    KeyedRows<LibraryEntry> m_entries;
};

class LibraryRowDelegate final : public QStyledItemDelegate
{
public:
    LibraryRowDelegate(Page3ViewModel &model, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_model(model)
    {
    }
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {100, 28}; }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QString path = index.data(Qt::UserRole).toString();
        const bool enabled = index.data(Qt::UserRole + 1).toBool();
        painter->save();
        painter->setOpacity(enabled ? 1.0 : 0.7);
        if (m_model.library().selectedLibraryURL() == path) {
            QColor tint = shellcolors::accent();
            tint.setAlphaF(0.3);
            painter->setPen(Qt::NoPen);
            painter->setBrush(tint);
            painter->drawRoundedRect(option.rect.adjusted(2, 1, -2, -1), 2, 2);
        }
        const QRect icon(option.rect.left() + 8, option.rect.center().y() - 8, 16, 16);
        paintLibraryGlyph(*painter, icon, QColor(190, 120, 255));
        painter->setPen(kindcolors::primaryText());
        painter->drawText(option.rect.adjusted(32, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft,
                          index.data(Qt::DisplayRole).toString());
        if (m_model.reanalysis().reanalyzingLibraryURLs().contains(path)) {
            painter->setPen(shellcolors::secondaryText());
            painter->drawText(option.rect.adjusted(0, 0, -8, 0), Qt::AlignVCenter | Qt::AlignRight,
                              QStringLiteral("…"));
        }
        painter->restore();
    }

private:
    Page3ViewModel &m_model;
};

} // namespace

LibraryListView::LibraryListView(Page3ViewModel &model, MonitoredFoldersManager *folders, QWidget *parent)
    : QListView(parent)
    , m_model(model)
    , m_folders(folders)
    , m_rows(new LibraryRowsModel(this))
{
    setObjectName(QStringLiteral("page3LibraryList"));
    setAccessibleName(localized(QStringLiteral("libraries")));
    setModel(m_rows);
    setItemDelegate(new LibraryRowDelegate(model, this));
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    fill(viewport(), 0.12);
    new FocusEntry(this, [this] { m_model.keyboard().setActiveKeyboardSection(Page3FocusSection::library); });
    connect(this, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (!index.data(Qt::UserRole + 1).toBool())
            return; // an offline folder's library changes nothing
        m_model.keyboard().setActiveKeyboardSection(Page3FocusSection::library);
        m_model.loadPipeline().setSelectedLibraryURL(index.data(Qt::UserRole).toString());
        m_model.keyboard().libraryNavigator().syncCurrentIndex(index.data(Qt::UserRole).toString());
    });
    connect(&model.library(), &Page3Library::selectedLibraryURLChanged, viewport(), qOverload<>(&QWidget::update));
    connect(&model.reanalysis(), &Page3Reanalysis::reanalyzingLibraryURLsChanged, viewport(),
            qOverload<>(&QWidget::update));
    if (folders) {
        connect(folders, &MonitoredFoldersManager::foldersChanged, this, &LibraryListView::refresh);
        connect(folders, &MonitoredFoldersManager::folderLibrariesChanged, this, &LibraryListView::refresh);
    }
    refresh();
}

void LibraryListView::refresh()
{
    QList<LibraryEntry> entries;
    QList<QString> navigable;
    if (m_folders) {
        for (const MonitoredFolder &folder : m_folders->sortedFolders()) {
            const bool usable = folder.isAccessible && !folder.isOffline;
            const auto listed = m_folders->folderLibraries().constFind(folder.id);
            if (listed == m_folders->folderLibraries().cend()) {
                // Only folders that can be reached and have no list yet are scanned.
                if (usable && !m_folders->autoRescanSuspended())
                    m_folders->scanLibraries(folder.id, false);
                continue;
            }
            for (const QString &path : *listed) {
                entries.append({path, usable});
                if (usable)
                    navigable.append(path);
            }
        }
    } else if (m_model.library().selectedLibraryURL()) {
        entries.append({*m_model.library().selectedLibraryURL(), true});
        navigable.append(*m_model.library().selectedLibraryURL());
    }
    if (!entries.isEmpty())
        m_model.keyboard().libraryNavigator().setItems(navigable);
    static_cast<LibraryRowsModel *>(m_rows)->setEntries(std::move(entries));
}

} // namespace rc::page3
