#pragma once

#include "pages/management/views/MediaListView.h"
#include "pages/management/views/Page3DropActionsSource.h"
#include "pages/management/views/Page3ScreenServices.h"

#include <QList>
#include <QWidget>

class QLabel;
class QStackedWidget;
class QToolButton;

namespace rc {

class Page3DropActions;
class Page3ViewModel;

namespace page3 {

// Filter bar, media list and the placeholders of the lower left.
class MediaPanel : public QWidget
{
    Q_OBJECT
public:
    MediaPanel(Page3ViewModel &model, const Page3ScreenServices &services, DropActionsSource actions,
               QWidget *parent = nullptr);

private:
    void refresh();
    Page3ViewModel &m_model;
    QStackedWidget *m_stack;
    QLabel *m_busyText;
    QList<QToolButton *> m_filterButtons;
    MediaListView *m_list;
    QLabel *m_emptyText;
};

} // namespace page3
} // namespace rc
