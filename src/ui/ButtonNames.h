#pragma once

#include <QObject>
#include <QString>

class QApplication;

namespace rc {

// Gives every button that shows no text of its own (an icon, a painted
// symbol) the name a screen reader reads for it: its tooltip, without the
// key hint the tooltip may end with ("Expand All - Alt+Right" reads "Expand
// All"), kept current as the tooltip changes. A name set by the button's
// maker is never replaced. Main thread; installed once on the application.
class ButtonNames final : public QObject
{
    Q_OBJECT

public:
    static void install(QApplication &application);

    // The tooltip as a name: up to a " - " that starts the key hint.
    static QString nameFromToolTip(const QString &toolTip);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};

} // namespace rc
