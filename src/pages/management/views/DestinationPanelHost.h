#pragma once

#include "pages/management/views/Page3DropActionsSource.h"
#include "pages/management/views/Page3ScreenServices.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>

class QStackedWidget;

namespace rc {

class Page3DropActions;
class Page3ViewModel;

namespace page3 {

class EmbedDeletionWarningSheet;
class ExternalToExternalPanel;
class Page3ConflictResolutionView;

// The overview or the panel of the chosen mode, and the page's alerts and
// sheets that belong to no panel.
class DestinationPanelHost : public QWidget
{
    Q_OBJECT
public:
    DestinationPanelHost(Page3ViewModel &model, const Page3ScreenServices &services, DropActionsSource actions,
                         QWidget *parent = nullptr);

private:
    void showMode();
    void presentError();
    void presentResult();
    void presentConflicts();
    void presentEmbedDeletionWarning();
    Page3ViewModel &m_model;
    Page3ScreenServices m_services;
    QStackedWidget *m_stack;
    QPointer<QDialog> m_resultSheet;
    QPointer<Page3ConflictResolutionView> m_conflictSheet;
    QPointer<EmbedDeletionWarningSheet> m_embedWarningSheet;
    QWidget *m_embedPanel = nullptr;
    std::function<void(const QString &)> m_openManageMedia;
    ExternalToExternalPanel *m_external = nullptr;
};

} // namespace page3
} // namespace rc
