#pragma once

#include <QList>
#include <QWidget>

class QToolButton;

namespace rc {

class Page3ViewModel;

namespace page3 {

class DestinationModeTabBar : public QWidget
{
    Q_OBJECT
public:
    explicit DestinationModeTabBar(Page3ViewModel &model, QWidget *parent = nullptr);

private:
    void refresh();
    Page3ViewModel &m_model;
    QList<QToolButton *> m_tabs;
};

} // namespace page3
} // namespace rc
