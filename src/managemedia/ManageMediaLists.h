#pragma once

#include "managemedia/ManageMediaPainting.h"
#include "relink/AutoRelinkViewState.h"

#include <QAbstractItemModel>
#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <functional>
#include <memory>

namespace rc::managemedia {

// What the centre lists' delegates read and call. The state is the model's
// published value, read at paint time; the actions go to the model.
struct ListContext {
    const AutoRelinkViewState *state = nullptr;
    Metrics metrics;
    double nameColumnWidth = 200; // centre width times fixedRatio
    std::function<void(const QUuid &, int)> selectLocation;
    std::function<void(const QUuid &, int)> selectAlternative;
    std::function<void(const QUuid &)> keepBroken;
    std::function<void(const QString &)> revealOrReport; // a location: reveal, or report it gone
    std::function<void(const QString &)> reveal;         // a link-status row: reveal only
    std::function<bool(const RelinkEntry &, const AlternativeCandidate &)> isAttributeMatch;
};

// ---------------------------------------------------------------------------
// Link-status list (read-only)

struct LinkStatusRowText {
    Tab1DisplayState state = Tab1DisplayState::healthy;
    QString secondLine;
    bool offline = false;
    QString offlineVolume;
    QString offlineRest;
    QString libraryName;
    QString reveal;
    // What the texts were made from: a row whose inputs did not change keeps them.
    QString madeFromTarget;
    LinkResolutionState madeFromResolution = LinkResolutionState::healthy;
    bool madeFromMissingReference = false;
};
LinkStatusRowText makeLinkStatusRowText(const LinkStatusEntry &entry);

class LinkStatusRowsModel final : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    // A list of the same ids in the same order only tells the rows that changed.
    void setEntries(const QList<LinkStatusEntry> &entries);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    const LinkStatusEntry &entry(int row) const { return m_entries[row]; }
    const LinkStatusRowText &text(int row) const { return *m_texts[row]; }

private:
    QList<LinkStatusEntry> m_entries;
    QList<std::shared_ptr<const LinkStatusRowText>> m_texts;
    QHash<QUuid, std::shared_ptr<const LinkStatusRowText>> m_cache;
};

class LinkStatusRowDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    LinkStatusRowDelegate(const ListContext &context, QObject *parent) : QStyledItemDelegate(parent), m_context(context) {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    QRectF revealRect(const QRectF &row) const;

private:
    const ListContext &m_context;
};

// ---------------------------------------------------------------------------
// Externalize and media-change rows

struct LocationText {
    QString raw;        // absolutePath as cached
    QString normalized; // its standardized form
    QString text;       // "volume/relative folder/" (and the name for originals)
};
struct LocationRowText {
    QList<LocationText> locations;
    QString placeLine; // link rows: "→ volume/relative"
    QString sizeLine;  // link rows: the size label's text
};
LocationRowText makeLocationRowText(const LinkStatusEntry &entry);

class LocationRowsModel final : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void setEntries(const QList<LinkStatusEntry> &entries);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    const LinkStatusEntry &entry(int row) const { return m_entries[row]; }
    const LocationRowText &text(int row) const { return m_texts[row]; }
    // Layout changed (scale, widths): every row's height is asked again.
    void relayout();

private:
    QList<LinkStatusEntry> m_entries;
    QList<LocationRowText> m_texts;
    QHash<QUuid, LocationRowText> m_cache;
};

class LocationRowDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    LocationRowDelegate(const ListContext &context, QObject *parent) : QStyledItemDelegate(parent), m_context(context) {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    // Where a row's parts lie, for painting and for clicks.
    struct Layout {
        QRectF keepNone;              // originals only
        QList<QRectF> options;        // one per location
        QList<QRectF> radios;         // originals: the radio marks, the only choosing part
        QList<QRectF> reveals;
        QRectF nameColumn;
    };
    Layout layoutOf(const QRectF &row, const LinkStatusEntry &entry) const;

private:
    const ListContext &m_context;
};

// ---------------------------------------------------------------------------
// Fix-broken list: a tree of its two sections, headers pinned

struct CandidateText {
    QString fileName;
    QString placeLine;
    QString normalized;
    QString modDateText;
};
struct BrokenRowText {
    QString pathLine;
    QString sizeText; // empty: unknown
    QString modDateText;
    QString durationText;
    QList<CandidateText> candidates;
};
BrokenRowText makeBrokenRowText(const RelinkEntry &entry);

class FixBrokenTreeModel final : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum class Section { offline, broken };
    using QAbstractItemModel::QAbstractItemModel;

    void setEntries(const QList<RelinkEntry> &visible);
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() && parent.internalId() ? 0 : 1; }
    QVariant data(const QModelIndex &index, int role) const override;

    int sectionCount() const { return int(m_sections.size()); }
    Section section(int row) const { return m_sections[row].section; }
    int sectionSize(int row) const { return int(m_sections[row].rows.size()); }
    bool isSection(const QModelIndex &index) const { return index.isValid() && index.internalId() == 0; }
    const RelinkEntry &entry(const QModelIndex &index) const;
    const BrokenRowText &text(const QModelIndex &index) const;
    void relayout();

private:
    struct Part {
        Section section;
        QList<int> rows; // into m_entries
    };
    QList<RelinkEntry> m_entries;
    QList<BrokenRowText> m_texts;
    QList<Part> m_sections;
    QHash<QUuid, BrokenRowText> m_cache;
};

class FixBrokenDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    FixBrokenDelegate(const ListContext &context, QObject *parent) : QStyledItemDelegate(parent), m_context(context) {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    void paintHeader(QPainter &painter, const QRectF &rect, FixBrokenTreeModel::Section section, int count) const;
    double headerHeight() const;

    struct Layout {
        QRectF keepBroken;
        QList<QRectF> candidates; // one per visible candidate
        QList<int> candidateIndex; // its index in alternatives
        QList<QRectF> reveals;
    };
    Layout layoutOf(const QRectF &row, const RelinkEntry &entry, const BrokenRowText &text) const;

private:
    double candidateHeight(const RelinkEntry &entry, const AlternativeCandidate &candidate) const;
    const ListContext &m_context;
};

class FixBrokenTreeView final : public QTreeView
{
    Q_OBJECT
public:
    FixBrokenTreeView(FixBrokenDelegate *delegate, QWidget *parent = nullptr);
    // The section whose header stands pinned at the top now.
    std::optional<int> pinnedSection() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    FixBrokenDelegate *m_delegate;
};

// A list view of the window: no selection, no focus rectangle, rows of
// their own heights, the panel grey behind.
void setUpCentreList(QAbstractItemView *view);

} // namespace rc::managemedia
