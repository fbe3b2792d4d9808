#include "shell/FileManagerFailureAlert.h"

#include "core/Localizable.h"
#include "model/UiText.h"
#include "core/Log.h"
#include "ui/AlertPresenter.h"

#include <QApplication>
#include <QMessageBox>

namespace rc {

QString fileManagerFailureTitle(const platform::FileManagerFailure &failure)
{
    using Entry = platform::FileManagerFailure::Entry;
    const bool reveal = failure.action == platform::FileManagerFailure::Action::reveal;
    QString key = reveal ? QStringLiteral("file_manager_reveal_failed_title")
                         : QStringLiteral("file_manager_open_failed_title");
    switch (failure.entry) {
    case Entry::file: break;
    case Entry::folder: key += QStringLiteral("_folder"); break;
    case Entry::library: key += QStringLiteral("_library"); break;
    case Entry::unknown: key += QStringLiteral("_item"); break;
    }
    return localized(key);
}

QMessageBox *showFileManagerFailure(const platform::FileManagerFailure &failure, QWidget *parent)
{
    const bool reveal = failure.action == platform::FileManagerFailure::Action::reveal;
    Alert alert;
    alert.title = fileManagerFailureTitle(failure);
    alert.windowTitle = alert.title;
    // One sentence: what failed, for what. The desktop's own words (a
    // helper's output of twenty lines) are in the log.
    alert.message = UiText::format(reveal ? QStringLiteral("file_manager_reveal_failed_message %@")
                                          : QStringLiteral("file_manager_open_failed_message %@"),
                                   {failure.path});
    return openAlert(parent, alert);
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
