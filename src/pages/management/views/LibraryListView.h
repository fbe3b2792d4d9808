#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QWidget>

namespace rc {

class MonitoredFoldersManager;
class Page3ViewModel;

namespace page3 {

// The known libraries of the monitored folders; a click selects one.
class LibraryListView : public QListView
{
    Q_OBJECT
public:
    LibraryListView(Page3ViewModel &model, MonitoredFoldersManager *folders, QWidget *parent = nullptr);
    void refresh();

private:
    Page3ViewModel &m_model;
    MonitoredFoldersManager *m_folders;
    QAbstractListModel *m_rows;
};

} // namespace page3
} // namespace rc
