#include "shell/UpdateNotice.h"

#include "appservices/UpdateChecker.h"
#include "ui/AlertPresenter.h"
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
    Alert alert;
    alert.icon = Alert::Icon::none;
    std::function<void(const AlertAnswer &)> answered;
    switch (result.outcome) {
    case Outcome::updateAvailable: {
        alert.title = localized(QStringLiteral("update_available_title"));
        alert.message = localized(QStringLiteral("update_available_message")).arg(result.latestVersion);
        alert.buttons = {{localized(QStringLiteral("update_open_page")), AlertButton::Role::accept, {}},
                         {localized(QStringLiteral("update_later")), AlertButton::Role::reject, {}}};
        const QUrl page = result.pageUrl;
        answered = [page](const AlertAnswer &answer) {
            if (answer.button == 0)
                QDesktopServices::openUrl(page);
        };
        break;
    }
    case Outcome::upToDate:
        alert.title = localized(QStringLiteral("update_up_to_date_title"));
        alert.message = localized(QStringLiteral("update_up_to_date_message"));
        break;
    case Outcome::failed:
        alert.title = localized(QStringLiteral("update_check_failed_title"));
        alert.message = result.failure;
        break;
    }
    openAlert(openPanelHostWindow(), alert, std::move(answered));
}

} // namespace rc
