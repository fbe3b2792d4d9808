#include "wiring/StartupRecovery.h"

#include "pages/management/Page3ViewModel.h"
#include "wiring/ApplicationPageModels.h"

#include <QMessageBox>

namespace rc {

QMessageBox *followUpStartupRecovery(const ApplicationPageModels &models,
                                     const FileOperationJournal::Recovery &recovery, QWidget *window)
{
    // No library is left out: the cut-off run's own library followed its
    // links on disk as the others did, and its record lags the same way.
    if (!recovery.moved.isEmpty() && models.page3)
        models.page3->relinkFollowUp().relinkOtherLibraries(recovery.moved, QString(), recovery.movedAway,
                                                            QStringLiteral("[FileOperationJournal.recover]"));
    for (const QString &library : recovery.changedLibraries)
        if (models.page3)
            models.page3->reanalysis().reanalyzeLibraries(library);
    if (recovery.line.isEmpty())
        return nullptr;
    auto *notice = new QMessageBox(QMessageBox::Information, QStringLiteral("Reelcask"), recovery.line,
                                   QMessageBox::Ok, window);
    notice->setAttribute(Qt::WA_DeleteOnClose);
    notice->open();
    return notice;
}

} // namespace rc
