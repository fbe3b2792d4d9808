#include "managemedia/MessageBoxAlerts.h"

#include "ui/AlertPresenter.h"

namespace rc::managemedia {

void MessageBoxAlerts::present(const AlertSpec &spec, std::function<void(const AlertAnswer &)> answered)
{
    Alert alert;
    alert.icon = spec.icon == AlertSpec::Icon::critical      ? Alert::Icon::critical
                 : spec.icon == AlertSpec::Icon::information ? Alert::Icon::information
                                                             : Alert::Icon::warning;
    alert.title = spec.title;
    alert.message = spec.message;
    for (qsizetype i = 0; i < spec.buttons.size(); ++i)
        alert.buttons.append({spec.buttons[i],
                              i == spec.affirmativeButton ? AlertButton::Role::accept : AlertButton::Role::reject, {}});
    alert.defaultButton = spec.defaultButton;
    alert.escapeButton = spec.escapeButton;
    alert.checkBox = spec.checkBox;
    openAlert(m_parent, alert, [answered = std::move(answered)](const rc::AlertAnswer &given) {
        answered(AlertAnswer{given.button, given.checked});
    });
}

} // namespace rc::managemedia
