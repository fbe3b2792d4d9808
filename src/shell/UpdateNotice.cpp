#include "shell/UpdateNotice.h"

#include "appservices/UpdateChecker.h"
#include "shell/AlertSizing.h"
#include "ui/OpenPanels.h"
#include "core/Localizable.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>

namespace rc {

UpdateNotice::UpdateNotice(UpdateChecker &updater, QObject *parent) : QObject(parent)
{
    connect(&updater, &UpdateChecker::checkFinished, this, &UpdateNotice::show);
}

void UpdateNotice::show(const UpdateCheckResult &result)
{
    using Outcome = UpdateCheckResult::Outcome;
    if (result.outcome != Outcome::updateAvailable && !result.userInitiated)
        return;
    auto *box = new QMessageBox(openPanelHostWindow());
    box->setAttribute(Qt::WA_DeleteOnClose);
    switch (result.outcome) {
    case Outcome::updateAvailable: {
        box->setText(localized(QStringLiteral("update_available_title")));
        box->setInformativeText(localized(QStringLiteral("update_available_message")).arg(result.latestVersion));
        QPushButton *open = box->addButton(localized(QStringLiteral("update_open_page")), QMessageBox::AcceptRole);
        box->addButton(localized(QStringLiteral("update_later")), QMessageBox::RejectRole);
        const QUrl page = result.pageUrl;
        connect(open, &QPushButton::clicked, box, [page] { QDesktopServices::openUrl(page); });
        break;
    }
    case Outcome::upToDate:
        box->setText(localized(QStringLiteral("update_up_to_date_title")));
        box->setInformativeText(localized(QStringLiteral("update_up_to_date_message")));
        box->addButton(localized(QStringLiteral("ok")), QMessageBox::AcceptRole);
        break;
    case Outcome::failed:
        box->setText(localized(QStringLiteral("update_check_failed_title")));
        box->setInformativeText(result.failure);
        box->addButton(localized(QStringLiteral("ok")), QMessageBox::AcceptRole);
        break;
    }
    fitAlertToItsTexts(box);
    box->open();
}

} // namespace rc
