#include "managemedia/MessageBoxAlerts.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>

namespace rc::managemedia {

AlertAnswer MessageBoxAlerts::present(const AlertSpec &spec)
{
    QMessageBox box(m_parent);
    box.setWindowModality(Qt::ApplicationModal);
    box.setIcon(spec.icon == AlertSpec::Icon::critical      ? QMessageBox::Critical
                : spec.icon == AlertSpec::Icon::information ? QMessageBox::Information
                                                            : QMessageBox::Warning);
    box.setText(spec.title);
    box.setInformativeText(spec.message);
    QList<QPushButton *> buttons;
    for (qsizetype i = 0; i < spec.buttons.size(); ++i)
        buttons.append(box.addButton(spec.buttons[i], i == spec.affirmativeButton ? QMessageBox::AcceptRole
                                                                                  : QMessageBox::RejectRole));
    if (spec.defaultButton < buttons.size())
        box.setDefaultButton(buttons[spec.defaultButton]);
    if (spec.escapeButton < buttons.size())
        box.setEscapeButton(buttons[spec.escapeButton]);
    QCheckBox *check = nullptr;
    if (spec.checkBox) {
        check = new QCheckBox(*spec.checkBox, &box);
        box.setCheckBox(check);
    }
    box.exec();
    AlertAnswer answer;
    answer.button = int(buttons.indexOf(static_cast<QPushButton *>(box.clickedButton())));
    answer.checked = check && check->isChecked();
    return answer;
}

} // namespace rc::managemedia
