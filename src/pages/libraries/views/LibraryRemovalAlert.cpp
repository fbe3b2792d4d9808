#include "pages/libraries/views/LibraryRemovalAlert.h"

#include "core/Localizable.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>

namespace rc {

Page1FolderLibraries::RemovalAnswer askLibraryRemovalInAlert()
{
    QMessageBox box(QApplication::activeWindow());
    box.setIcon(QMessageBox::Warning);
    box.setText(localized(QStringLiteral("remove_library_title")));
    box.setInformativeText(localized(QStringLiteral("remove_library_message")));
    QPushButton *remove = box.addButton(localized(QStringLiteral("remove")), QMessageBox::AcceptRole);
    box.addButton(localized(QStringLiteral("cancel")), QMessageBox::RejectRole);
    auto *check = new QCheckBox(localized(QStringLiteral("remove_library_dont_ask")));
    box.setCheckBox(check);
    box.exec();
    return {box.clickedButton() == remove, check->isChecked()};
}

} // namespace rc
