#include "pages/libraries/views/LibraryRemovalAlert.h"

#include "core/Localizable.h"
#include "ui/AlertPresenter.h"

#include <QApplication>

namespace rc {

void askLibraryRemovalInAlert(std::function<void(Page1FolderLibraries::RemovalAnswer)> answered)
{
    Alert alert;
    alert.title = localized(QStringLiteral("remove_library_title"));
    alert.message = localized(QStringLiteral("remove_library_message"));
    alert.buttons = {{localized(QStringLiteral("remove")), AlertButton::Role::accept, {}},
                     {localized(QStringLiteral("cancel")), AlertButton::Role::reject, {}}};
    alert.checkBox = localized(QStringLiteral("remove_library_dont_ask"));
    openAlert(QApplication::activeWindow(), alert, [answered = std::move(answered)](const AlertAnswer &answer) {
        answered({answer.button == 0, answer.checked});
    });
}

} // namespace rc
