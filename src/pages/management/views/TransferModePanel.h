#pragma once

#include "pages/management/views/DestinationFolderSection.h"
#include "pages/management/views/Page3DropActionsSource.h"
#include "pages/management/views/Page3ScreenServices.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QDragEnterEvent;
class QDropEvent;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace rc {

class Page3DropActions;
class Page3ViewModel;

namespace page3 {

class TransferModeOptionRow;

class TransferModePanel : public QWidget
{
    Q_OBJECT
public:
    TransferModePanel(Page3ViewModel &model, const Page3ScreenServices &services, DropActionsSource actions,
                      QWidget *parent = nullptr);

    QList<TransferModeOptionRow *> options() const { return m_options; }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // Started, not awaited; `panel` may go while the user reads an alert.
    static QCoro::Task<> addDroppedFolders(QPointer<TransferModePanel> panel, QStringList folders);
    void rebuildCards();
    void refreshOptions();
    Page3ViewModel &m_model;
    FileManagerRequests m_files;
    DropActionsSource m_actions;
    QList<TransferModeOptionRow *> m_options;
    QToolButton *m_add;
    QVBoxLayout *m_cards;
    QStackedWidget *m_stack;
    QList<DestinationFolderSection *> m_sections;
};

} // namespace page3
} // namespace rc
