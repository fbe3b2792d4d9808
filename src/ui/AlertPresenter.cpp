#include "ui/AlertPresenter.h"

#include "core/Localizable.h"
#include "ui/AlertSizing.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QPointer>
#include <QPromise>
#include <QPushButton>

#include <memory>

namespace rc {
namespace {

QMessageBox::Icon boxIcon(Alert::Icon icon)
{
    switch (icon) {
    case Alert::Icon::none: return QMessageBox::NoIcon;
    case Alert::Icon::information: return QMessageBox::Information;
    case Alert::Icon::warning: return QMessageBox::Warning;
    case Alert::Icon::critical: return QMessageBox::Critical;
    }
    return QMessageBox::Warning;
}

QMessageBox::ButtonRole boxRole(AlertButton::Role role)
{
    switch (role) {
    case AlertButton::Role::accept: return QMessageBox::AcceptRole;
    case AlertButton::Role::reject: return QMessageBox::RejectRole;
    case AlertButton::Role::destructive: return QMessageBox::DestructiveRole;
    }
    return QMessageBox::AcceptRole;
}

} // namespace

QMessageBox *openAlert(QWidget *parent, const Alert &alert, std::function<void(const AlertAnswer &)> answered)
{
    auto *box = new QMessageBox(parent);
    box->setObjectName(alert.objectName);
    box->setIcon(boxIcon(alert.icon));
    if (!alert.windowTitle.isEmpty())
        box->setWindowTitle(alert.windowTitle);
    box->setText(alert.title);
    box->setInformativeText(alert.message);
    QList<AlertButton> buttons = alert.buttons;
    if (buttons.isEmpty())
        buttons.append({localized(QStringLiteral("ok")), AlertButton::Role::accept, {}});
    QList<QAbstractButton *> added;
    for (const AlertButton &button : std::as_const(buttons)) {
        QPushButton *made = box->addButton(button.text, boxRole(button.role));
        made->setObjectName(button.objectName);
        added.append(made);
    }
    if (alert.defaultButton && *alert.defaultButton >= 0 && *alert.defaultButton < added.size())
        box->setDefaultButton(static_cast<QPushButton *>(added[*alert.defaultButton]));
    if (alert.escapeButton && *alert.escapeButton >= 0 && *alert.escapeButton < added.size())
        box->setEscapeButton(added[*alert.escapeButton]);
    else if (alert.buttons.isEmpty())
        box->setEscapeButton(added.first());
    QPointer<QCheckBox> check;
    if (alert.checkBox) {
        check = new QCheckBox(*alert.checkBox, box);
        box->setCheckBox(check);
    }
    box->setWindowModality(Qt::WindowModal);

    // Answered once: by the button's click, or with a "no" when the box goes
    // unanswered (its window closed), so that an awaiting caller never hangs.
    auto pending = std::make_shared<std::function<void(const AlertAnswer &)>>(std::move(answered));
    const auto answer = [pending](const AlertAnswer &given) {
        if (!*pending)
            return;
        const auto callback = std::move(*pending);
        *pending = nullptr;
        callback(given);
    };
    QObject::connect(box, &QMessageBox::finished, box, [box, added, check, answer] {
        AlertAnswer given;
        given.button = int(added.indexOf(box->clickedButton()));
        given.checked = check && check->isChecked();
        box->deleteLater();
        answer(given);
    });
    QObject::connect(box, &QObject::destroyed, [answer] { answer(AlertAnswer{}); });
    fitAlertToItsTexts(box);
    box->open();
    return box;
}

QFuture<AlertAnswer> askAlert(QWidget *parent, const Alert &alert, const std::function<void(QMessageBox &)> &opened)
{
    auto promise = std::make_shared<QPromise<AlertAnswer>>();
    promise->start();
    QFuture<AlertAnswer> future = promise->future();
    QMessageBox *box = openAlert(parent, alert, [promise](const AlertAnswer &given) {
        promise->addResult(given);
        promise->finish();
    });
    if (opened)
        opened(*box);
    return future;
}

} // namespace rc
