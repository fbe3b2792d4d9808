#pragma once

#include <QList>
#include <QWidget>

class QToolButton;

namespace rc {

class AppPreferences;
class Page3ViewModel;

namespace page3 {

class DestinationModeTabBar : public QWidget
{
    Q_OBJECT
public:
    DestinationModeTabBar(Page3ViewModel &model, AppPreferences &preferences, QWidget *parent = nullptr);

private:
    void refresh();
    Page3ViewModel &m_model;
    AppPreferences &m_preferences;
    QList<QToolButton *> m_tabs;
};

} // namespace page3
} // namespace rc
