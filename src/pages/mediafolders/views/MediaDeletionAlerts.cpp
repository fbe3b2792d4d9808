#include "pages/mediafolders/views/MediaDeletionAlerts.h"

#include "core/Localizable.h"
#include "fileops/MediaDeletionService.h"
#include "model/UiText.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>

#include <qcoro/qcorofuture.h>

namespace rc {
namespace {

QString catalogText(const QString &key, QList<qint64> numbers = {})
{
    return UiText::fromKey(key, std::move(numbers)).text();
}

// Cancel first, as the alerts list their buttons, and made the default and
// the escape button explicitly: a message box would otherwise make the
// accepting button the default one.
Alert question(Alert::Icon icon, const QString &title, const QString &message, const QString &confirmKey)
{
    Alert alert;
    alert.icon = icon;
    alert.title = title;
    alert.message = message;
    alert.buttons = {{localized(QStringLiteral("cancel")), AlertButton::Role::reject, {}},
                     {localized(confirmKey), AlertButton::Role::destructive, {}}};
    alert.defaultButton = 0;
    alert.escapeButton = 0;
    return alert;
}

} // namespace

MediaDeletionAlerts::MediaDeletionAlerts(std::function<QWidget *()> parent, std::function<void(QMessageBox &)> run)
    : m_parent(std::move(parent))
    , m_run(std::move(run))
{
}

QWidget *MediaDeletionAlerts::parentWindow() const
{
    return m_parent ? m_parent() : QApplication::activeWindow();
}

QFuture<AlertAnswer> MediaDeletionAlerts::ask(const Alert &alert) const
{
    return askAlert(parentWindow(), alert, m_run);
}

void MediaDeletionAlerts::notify(Alert::Icon icon, const QString &title, const QString &message) const
{
    Alert alert;
    alert.icon = icon;
    alert.title = title;
    alert.message = message;
    alert.buttons = {{localized(QStringLiteral("ok")), AlertButton::Role::accept, {}}};
    alert.defaultButton = 0;
    alert.escapeButton = 0;
    (void)ask(alert);
}

QCoro::Task<bool> MediaDeletionAlerts::confirm(Alert::Icon icon, QString title, QString message,
                                               QString confirmKey) const
{
    QFuture<AlertAnswer> asked = ask(question(icon, title, message, confirmKey));
    const AlertAnswer answer = co_await asked;
    co_return answer.button == 1;
}

void MediaDeletionAlerts::showInUseAlert(int context)
{
    const bool unused = context == MediaDeletionService::kUnusedFilesContext;
    notify(Alert::Icon::information,
           localized(unused ? QStringLiteral("delete_unused_stale_title") : QStringLiteral("delete_media_in_use_title")),
           localized(unused ? QStringLiteral("delete_unused_stale_message")
                            : QStringLiteral("delete_media_in_use_message")));
}

QCoro::Task<bool> MediaDeletionAlerts::confirmPermanentDeletion(int count)
{
    return confirm(Alert::Icon::critical, catalogText(QStringLiteral("delete_media_permanent_confirm_title %lld"), {count}),
                   localized(QStringLiteral("delete_media_permanent_confirm_message")),
                   QStringLiteral("delete_media_permanent_confirm_button"));
}

QCoro::Task<MediaDeletionPrompts::Confirmation> MediaDeletionAlerts::confirmDeletion(int count)
{
    Alert alert = question(Alert::Icon::warning, catalogText(QStringLiteral("delete_media_confirm_title %lld"), {count}),
                           localized(QStringLiteral("delete_media_confirm_message")),
                           QStringLiteral("delete_media_confirm_button"));
    alert.checkBox = localized(QStringLiteral("delete_media_dont_ask"));
    QFuture<AlertAnswer> asked = ask(alert);
    const AlertAnswer answer = co_await asked;
    const bool confirmed = answer.button == 1;
    // A ticked box counts only with the deletion it came with.
    co_return Confirmation{confirmed, confirmed && answer.checked};
}

QCoro::Task<bool> MediaDeletionAlerts::confirmRemovalWithoutTrash(int count, QString reason)
{
    const QString message = localized(QStringLiteral("delete_trash_unavailable_message"));
    return confirm(Alert::Icon::critical, catalogText(QStringLiteral("delete_trash_unavailable_title %lld"), {count}),
                   reason.isEmpty() ? message : reason + u' ' + message,
                   QStringLiteral("delete_media_permanent_confirm_button"));
}

void MediaDeletionAlerts::showKeptByPolicyAlert(int count)
{
    notify(Alert::Icon::information, localized(QStringLiteral("delete_kept_by_policy_title")),
           catalogText(QStringLiteral("delete_kept_by_policy_message %lld"), {count}));
}

void MediaDeletionAlerts::showPartialFailureAlert(int deleted, int failed)
{
    notify(Alert::Icon::warning, catalogText(QStringLiteral("delete_media_partial_failure_title %lld %lld"), {deleted, failed}),
           localized(QStringLiteral("delete_media_partial_failure_message")));
}

void MediaDeletionAlerts::showUsageUnknownAlert(const QStringList &reasons)
{
    QString message = localized(QStringLiteral("usage_unknown_message"));
    for (const QString &reason : reasons)
        message += QStringLiteral("\n• ") + reason;
    notify(Alert::Icon::warning, localized(QStringLiteral("usage_unknown_title")), message);
}

} // namespace rc
