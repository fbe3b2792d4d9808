#include "pages/mediafolders/views/Page2ScreenServices.h"

#include "core/Localizable.h"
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
    Answer ask(QWidget *parent) override
    {
        QMessageBox box(parent);
        box.setIcon(QMessageBox::Warning);
        box.setText(localized(QStringLiteral("remove_folder_title")));
        box.setInformativeText(localized(QStringLiteral("remove_folder_message")));
        QPushButton *remove = box.addButton(localized(QStringLiteral("remove")), QMessageBox::AcceptRole);
        QPushButton *cancel = box.addButton(localized(QStringLiteral("cancel")), QMessageBox::RejectRole);
        box.setEscapeButton(cancel);
        box.setDefaultButton(remove);
        auto *check = new QCheckBox(localized(QStringLiteral("remove_library_dont_ask")));
        box.setCheckBox(check);
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
        return {box.clickedButton() == remove, check->isChecked()};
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
