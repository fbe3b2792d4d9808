#include "shell/FileManagerFailureAlert.h"

#include "core/Localizable.h"
#include "model/UiText.h"
#include "core/Log.h"
#include "shell/AlertSizing.h"

#include <QApplication>
#include <QMessageBox>

namespace rc {

QMessageBox *showFileManagerFailure(const platform::FileManagerFailure &failure, QWidget *parent)
{
    const bool reveal = failure.action == platform::FileManagerFailure::Action::reveal;
    auto *box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(localized(reveal ? QStringLiteral("file_manager_reveal_failed_title")
                                         : QStringLiteral("file_manager_open_failed_title")));
    box->setText(localized(reveal ? QStringLiteral("file_manager_reveal_failed_title")
                                  : QStringLiteral("file_manager_open_failed_title")));
    QString message = UiText::format(reveal ? QStringLiteral("file_manager_reveal_failed_message %@")
                                            : QStringLiteral("file_manager_open_failed_message %@"),
                                     {failure.path});
    if (!failure.detail.isEmpty())
        message += QStringLiteral("\n\n") + failure.detail;
    box->setInformativeText(message);
    box->setStandardButtons(QMessageBox::Ok);
    fitAlertToItsTexts(box);
    box->open();
    return box;
}

void installFileManagerFailureAlert()
{
    platform::FileManagerActions::setFailureHandler([](const platform::FileManagerFailure &failure) {
        const bool reveal = failure.action == platform::FileManagerFailure::Action::reveal;
        logLine(QStringLiteral("⚠️ [FileManagerActions] ") + (reveal ? QStringLiteral("reveal") : QStringLiteral("open"))
                + QStringLiteral(" failed: ") + failure.path
                + (failure.detail.isEmpty() ? QString() : QStringLiteral(" (") + failure.detail + u')'));
        showFileManagerFailure(failure, QApplication::activeWindow());
    });
}

} // namespace rc
