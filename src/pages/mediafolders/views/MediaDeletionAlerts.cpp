#include "pages/mediafolders/views/MediaDeletionAlerts.h"

#include "core/Localizable.h"
#include "fileops/MediaDeletionService.h"
#include "model/UiText.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>

namespace rc {
namespace {

QString catalogText(const QString &key, QList<qint64> numbers = {})
{
    return UiText::fromKey(key, std::move(numbers)).text();
}

// Cancel first, as the alerts list their buttons, and made the default and
// the escape button explicitly: QMessageBox would otherwise make the
// accepting button the default one.
QPushButton *addCancelFirst(QMessageBox &box)
{
    QPushButton *cancel = box.addButton(localized(QStringLiteral("cancel")), QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    return cancel;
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

void MediaDeletionAlerts::run(QMessageBox &box) const
{
    box.setWindowModality(Qt::ApplicationModal);
    if (m_run)
        m_run(box);
    else
        box.exec();
}

void MediaDeletionAlerts::notify(int icon, const QString &title, const QString &message) const
{
    QMessageBox box(parentWindow());
    box.setIcon(QMessageBox::Icon(icon));
    box.setText(title);
    box.setInformativeText(message);
    QPushButton *ok = box.addButton(localized(QStringLiteral("ok")), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    run(box);
}

bool MediaDeletionAlerts::confirm(int icon, const QString &title, const QString &message,
                                  const QString &confirmKey) const
{
    QMessageBox box(parentWindow());
    box.setIcon(QMessageBox::Icon(icon));
    box.setText(title);
    box.setInformativeText(message);
    addCancelFirst(box);
    QPushButton *confirmButton = box.addButton(localized(confirmKey), QMessageBox::DestructiveRole);
    run(box);
    return box.clickedButton() == confirmButton;
}

void MediaDeletionAlerts::showInUseAlert(int context)
{
    const bool unused = context == MediaDeletionService::kUnusedFilesContext;
    notify(QMessageBox::Information,
           localized(unused ? QStringLiteral("delete_unused_stale_title") : QStringLiteral("delete_media_in_use_title")),
           localized(unused ? QStringLiteral("delete_unused_stale_message")
                            : QStringLiteral("delete_media_in_use_message")));
}

bool MediaDeletionAlerts::confirmPermanentDeletion(int count)
{
    return confirm(QMessageBox::Critical, catalogText(QStringLiteral("delete_media_permanent_confirm_title %lld"), {count}),
                   localized(QStringLiteral("delete_media_permanent_confirm_message")),
                   QStringLiteral("delete_media_permanent_confirm_button"));
}

MediaDeletionPrompts::Confirmation MediaDeletionAlerts::confirmDeletion(int count)
{
    QMessageBox box(parentWindow());
    box.setIcon(QMessageBox::Warning);
    box.setText(catalogText(QStringLiteral("delete_media_confirm_title %lld"), {count}));
    box.setInformativeText(localized(QStringLiteral("delete_media_confirm_message")));
    addCancelFirst(box);
    QPushButton *confirmButton =
        box.addButton(localized(QStringLiteral("delete_media_confirm_button")), QMessageBox::DestructiveRole);
    auto *dontAsk = new QCheckBox(localized(QStringLiteral("delete_media_dont_ask")));
    box.setCheckBox(dontAsk);
    run(box);
    const bool confirmed = box.clickedButton() == confirmButton;
    // A ticked box counts only with the deletion it came with.
    return {confirmed, confirmed && dontAsk->isChecked()};
}

bool MediaDeletionAlerts::confirmRemovalWithoutTrash(int count, const QString &reason)
{
    const QString message = localized(QStringLiteral("delete_trash_unavailable_message"));
    return confirm(QMessageBox::Critical, catalogText(QStringLiteral("delete_trash_unavailable_title %lld"), {count}),
                   reason.isEmpty() ? message : reason + u' ' + message,
                   QStringLiteral("delete_media_permanent_confirm_button"));
}

void MediaDeletionAlerts::showKeptByPolicyAlert(int count)
{
    notify(QMessageBox::Information, localized(QStringLiteral("delete_kept_by_policy_title")),
           catalogText(QStringLiteral("delete_kept_by_policy_message %lld"), {count}));
}

void MediaDeletionAlerts::showPartialFailureAlert(int deleted, int failed)
{
    notify(QMessageBox::Warning, catalogText(QStringLiteral("delete_media_partial_failure_title %lld %lld"), {deleted, failed}),
           localized(QStringLiteral("delete_media_partial_failure_message")));
}

void MediaDeletionAlerts::showUsageUnknownAlert(const QStringList &reasons)
{
    QString message = localized(QStringLiteral("usage_unknown_message"));
    for (const QString &reason : reasons)
        message += QStringLiteral("\n• ") + reason;
    notify(QMessageBox::Warning, localized(QStringLiteral("usage_unknown_title")), message);
}

} // namespace rc
