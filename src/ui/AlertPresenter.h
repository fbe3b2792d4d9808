#pragma once

#include <QFuture>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QMessageBox;
class QWidget;

namespace rc {

// One button of an alert, in the order the alert lists them.
struct AlertButton {
    enum class Role { accept, reject, destructive };
    QString text;
    Role role = Role::accept;
    QString objectName; // for the tests that find a button by name; empty: none
};

// What an alert says and asks. The platform's style places the buttons by
// their roles; `defaultButton` and `escapeButton` index `buttons`.
struct Alert {
    enum class Icon { none, information, warning, critical };
    Icon icon = Icon::warning;
    QString windowTitle;
    QString title;   // the heading (the box's text)
    QString message; // below it (the box's informative text)
    QList<AlertButton> buttons; // none: one OK button
    std::optional<int> defaultButton;
    std::optional<int> escapeButton;
    std::optional<QString> checkBox; // a don't-ask-again box with this text
    QString objectName;
};

// How the user answered: the index of the button clicked (-1 when the alert
// closed otherwise, or went with its window) and the check box's state.
struct AlertAnswer {
    int button = -1;
    bool checked = false;
};

// Opens the alert over `parent`'s window, modal to that window only, and
// returns at once: no nested event loop runs, so nothing the caller holds
// can change under it while the user reads. `answered` runs exactly once on
// the main thread, when a button is clicked or the alert goes (with its
// window, too); the alert then deletes itself. The box is returned for the
// tests that find and answer it; a caller keeps it only in a QPointer.
QMessageBox *openAlert(QWidget *parent, const Alert &alert, std::function<void(const AlertAnswer &)> answered = {});

// openAlert for a coroutine: the answer as a future (name it, then await
// it). `opened` is given the open box, for the tests that answer it.
QFuture<AlertAnswer> askAlert(QWidget *parent, const Alert &alert,
                              const std::function<void(QMessageBox &)> &opened = {});

} // namespace rc
