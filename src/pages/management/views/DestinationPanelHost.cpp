#include "pages/management/views/DestinationPanelHost.h"
#include "ui/CurrentPageStack.h"
#include "ui/AlertPresenter.h"

#include "core/Localizable.h"

#include "appservices/AppPreferences.h"
#include "pages/management/Page3ConflictSheet.h"
#include "pages/management/Page3EmbedQueue.h"
#include "pages/management/Page3Reanalysis.h"
#include "pages/management/Page3Selection.h"
#include "pages/management/Page3TransferActivity.h"
#include "pages/management/Page3ViewModel.h"
#include "pages/management/views/EmbedDeletionWarningSheet.h"
#include "pages/management/views/ExternalToExternalPanel.h"
#include "pages/management/views/LibraryEmbedModePanel.h"
#include "pages/management/views/ModeGlyph.h"
#include "pages/management/views/Page3ConflictResolutionView.h"
#include "pages/management/views/Page3ViewKit.h"
#include "pages/management/views/Page3ViewRules.h"
#include "pages/management/views/TransferModePanel.h"
#include "pages/management/views/TransferResultSheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace rc::page3 {

DestinationPanelHost::DestinationPanelHost(Page3ViewModel &model, const Page3ScreenServices &services,
                                           DropActionsSource actions, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_services(services)
    , m_stack(new CurrentPageStack(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
    auto *overview = new QWidget(m_stack);
    fill(overview, 0.12);
    auto *overviewLayout = new QVBoxLayout(overview);
    overviewLayout->addStretch(1);
    for (DestinationPanelMode mode : {DestinationPanelMode::libraryEmbed, DestinationPanelMode::transfer,
                                      DestinationPanelMode::externalToExternal}) {
        auto *row = new QWidget(overview);
        row->setMaximumWidth(360);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setSpacing(14);
        rowLayout->addWidget(new ModeGlyph(int(mode), 18, row));
        auto *texts = new QLabel(QStringLiteral("<b>%1</b><br><span style='color:#98989d'>%2</span>")
                                     .arg(tabTitle(mode).toHtmlEscaped(), modeDescription(mode).toHtmlEscaped()),
                                 row);
        texts->setWordWrap(true);
        rowLayout->addWidget(texts, 1);
        overviewLayout->addWidget(row, 0, Qt::AlignHCenter);
    }
    overviewLayout->addStretch(1);
    m_stack->addWidget(overview);
    m_stack->addWidget(new TransferModePanel(model, services, std::move(actions), m_stack));
    // The manage-media window is page 1's: the model reaches it.
    QPointer<Page3ViewModel> owner(&model);
    m_openManageMedia = [owner](const QString &libraryURL) {
        if (owner)
            owner->selection().openManageMedia(libraryURL);
    };
    m_embedPanel = new LibraryEmbedModePanel(model, services.clock, services.icons, [this](const QString &libraryURL) {
        if (m_openManageMedia)
            m_openManageMedia(libraryURL);
    }, m_stack);
    m_stack->addWidget(m_embedPanel);
    m_external = new ExternalToExternalPanel(model, services, m_stack);
    m_stack->addWidget(m_external);
    connect(&services.preferences, &AppPreferences::page3DestinationModeChanged, this,
            &DestinationPanelHost::showMode);
    connect(&model.transferActivity(), &Page3TransferActivity::transferErrorChanged, this,
            &DestinationPanelHost::presentError);
    connect(&model.transferActivity(), &Page3TransferActivity::transferResultChanged, this,
            &DestinationPanelHost::presentResult);
    connect(&model.conflictSheet(), &Page3ConflictSheet::showConflictSheetChanged, this,
            &DestinationPanelHost::presentConflicts);
    connect(&model.embedQueue(), &Page3EmbedQueue::embedDeletionWarningChanged, this,
            &DestinationPanelHost::presentEmbedDeletionWarning);
    showMode();
    presentConflicts();
    presentEmbedDeletionWarning();
}

void DestinationPanelHost::showMode()
{
    const DestinationPanelMode mode = m_services.preferences.page3DestinationMode();
    if (mode == DestinationPanelMode::libraryEmbed) {
        m_stack->setCurrentWidget(m_embedPanel);
        return;
    }
    if (mode == DestinationPanelMode::externalToExternal) {
        m_stack->setCurrentWidget(m_external);
        return;
    }
    m_stack->setCurrentIndex(mode == DestinationPanelMode::transfer ? 1 : 0);
}

void DestinationPanelHost::presentError()
{
    const std::optional<QString> error = m_model.transferActivity().transferError();
    if (!error)
        return;
    QPointer<Page3ViewModel> model(&m_model);
    Alert alert;
    alert.windowTitle = localized(QStringLiteral("transfer_error_title"));
    alert.title = *error;
    openAlert(this, alert, [model](const AlertAnswer &) {
        if (model)
            model->transferActivity().setTransferError(std::nullopt);
    });
}

void DestinationPanelHost::presentResult()
{
    const std::optional<TransferResultData> result = m_model.transferActivity().transferResult();
    if (!result) {
        if (m_resultSheet)
            m_resultSheet->close();
        return;
    }
    if (m_resultSheet)
        m_resultSheet->close();
    QPointer<Page3ViewModel> model(&m_model);
    const TransferResultData::Reanalysis reanalysis = result->reanalysis;
    auto *sheet = new TransferResultSheet(*result, [model, reanalysis] {
        return model && model->reanalysis().isReanalysisRunning(reanalysis);
    }, m_services.files, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // The re-analysis ends while the sheet is open: its row goes then.
    connect(&m_model.reanalysis(), &Page3Reanalysis::reanalyzingLibraryURLsChanged, sheet,
            &TransferResultSheet::refreshReanalysis);
    connect(sheet, &QDialog::finished, this, [model] {
        if (model)
            model->transferActivity().setTransferResult(std::nullopt);
    });
    m_resultSheet = sheet;
    sheet->open();
}

void DestinationPanelHost::presentConflicts()
{
    if (!m_model.conflictSheet().showConflictSheet()) {
        // The model answered (or dropped) the conflicts: the sheet goes
        // without answering again.
        if (m_conflictSheet)
            m_conflictSheet->dismiss();
        return;
    }
    if (m_conflictSheet)
        return;
    QPointer<Page3ViewModel> model(&m_model);
    auto *sheet = new Page3ConflictResolutionView(
        m_model,
        [model] {
            if (model)
                model->conflictSheet().confirmConflictResolution();
        },
        [model] {
            if (model)
                model->conflictSheet().cancelConflictResolution();
        },
        this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_conflictSheet = sheet;
    sheet->open();
}

void DestinationPanelHost::presentEmbedDeletionWarning()
{
    const std::optional<EmbedDeletionWarning> &warning = m_model.embedQueue().embedDeletionWarning();
    if (m_embedWarningSheet && (!warning || m_embedWarningSheet->property("warningId").toUuid() != warning->id)) {
        m_embedWarningSheet->dismiss(); // answered, dropped or replaced: not answered again
        m_embedWarningSheet = nullptr;
    }
    if (!warning || m_embedWarningSheet)
        return;
    QPointer<Page3ViewModel> model(&m_model);
    auto *sheet = new EmbedDeletionWarningSheet(
        *warning,
        [model] {
            if (model)
                model->embedQueue().confirmEmbedDeletionWarning();
        },
        [model] {
            if (model)
                model->embedQueue().cancelEmbedDeletionWarning();
        },
        this);
    sheet->setProperty("warningId", warning->id);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_embedWarningSheet = sheet;
    sheet->open();
}

} // namespace rc::page3
