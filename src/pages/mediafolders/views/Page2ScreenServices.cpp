#include "pages/mediafolders/views/Page2ScreenServices.h"

#include "core/Localizable.h"
#include "ui/AlertPresenter.h"
#include "ui/ScaledFont.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace rc {
namespace {

class StandardRemovalAlert final : public FolderRemovalAlert
{
public:
    void ask(QWidget *parent, std::function<void(Answer)> answered) override
    {
        Alert alert;
        alert.title = localized(QStringLiteral("remove_folder_title"));
        alert.message = localized(QStringLiteral("remove_folder_message"));
        alert.buttons = {{localized(QStringLiteral("remove")), AlertButton::Role::accept, {}},
                         {localized(QStringLiteral("cancel")), AlertButton::Role::reject, {}}};
        alert.defaultButton = 0;
        alert.escapeButton = 1;
        alert.checkBox = localized(QStringLiteral("remove_library_dont_ask"));
        openAlert(parent, alert, [answered = std::move(answered)](const AlertAnswer &answer) {
            answered({answer.button == 0, answer.checked});
        });
    }
};

} // namespace

FolderRemovalAlert &FolderRemovalAlert::standard()
{
    static StandardRemovalAlert alert;
    return alert;
}

bool isOptionKeyHeld(const Page2ScreenServices &services)
{
    if (services.isOptionHeld)
        return services.isOptionHeld();
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
}

} // namespace rc
