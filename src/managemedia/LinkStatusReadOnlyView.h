#pragma once

#include "managemedia/LinkStatusRowsModel.h"
#include "managemedia/ListContext.h"
#include "managemedia/ManageMediaRules.h"

#include <QListView>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QStackedWidget;

namespace rc {
class AutoRelinkViewModel;
class FileIcons;
} // namespace rc

namespace rc::managemedia {

// The centre list of the link-status tab: the active-filter bar, and the
// loading, no-links, no-results states or the rows.
class LinkStatusReadOnlyView final : public QWidget
{
    Q_OBJECT
public:
    LinkStatusReadOnlyView(AutoRelinkViewModel &model, ListContext &context, FileIcons &icons,
                           QWidget *parent = nullptr);
    void refresh();
    LinkStatusContent content() const { return m_content; }
    QListView *list() const { return m_list; }
    LinkStatusRowsModel *rows() const { return m_rows; }
    QString filterSummary() const;
    QAbstractButton *clearFilterButton() const { return m_clearFilter; }

private:
    AutoRelinkViewModel &m_model;
    QWidget *m_filterBar;
    QLabel *m_filterSummary;
    QAbstractButton *m_clearFilter;
    QStackedWidget *m_stack;
    QWidget *m_loading;
    QWidget *m_noLinks;
    QWidget *m_noResults;
    QLabel *m_noResultsSubtitle;
    QListView *m_list;
    LinkStatusRowsModel *m_rows;
    LinkStatusContent m_content = LinkStatusContent::loading;
    SearchableNames m_search;
};

} // namespace rc::managemedia
