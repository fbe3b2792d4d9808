#pragma once

#include "pages/management/views/Page3DropActionsSource.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

class QStackedWidget;

namespace rc {

class Page3DropActions;
class Page3ViewModel;

namespace page3 {

class ExternalToExternalPanel;
class Page3ConflictResolutionView;

// The overview or the panel of the chosen mode, and the page's alerts and
// sheets that belong to no panel.
class DestinationPanelHost : public QWidget
{
    Q_OBJECT
public:
    DestinationPanelHost(Page3ViewModel &model, DropActionsSource actions, QWidget *parent = nullptr);

private:
    void showMode();
    void presentError();
    void presentResult();
    void presentConflicts();
    Page3ViewModel &m_model;
    QStackedWidget *m_stack;
    QPointer<QDialog> m_resultSheet;
    QPointer<Page3ConflictResolutionView> m_conflictSheet;
    ExternalToExternalPanel *m_external = nullptr;
};

} // namespace page3
} // namespace rc
