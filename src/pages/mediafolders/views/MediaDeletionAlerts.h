#pragma once

#include "fileops/MediaDeletionPrompts.h"
#include "ui/AlertPresenter.h"

#include <functional>

class QMessageBox;
class QWidget;

namespace rc {

// The media deletion service's questions and notices as alerts over the
// active window. Every question's first button is Cancel, which is both its
// default and its escape button: Return alone never deletes, least of all
// for good. Main thread.
class MediaDeletionAlerts final : public MediaDeletionPrompts
{
public:
    // `parent` is asked for the alerts' window each time (empty: the active
    // window); `run` is given each alert once it is open, a seam for tests
    // that answer it.
    explicit MediaDeletionAlerts(std::function<QWidget *()> parent = {},
                                 std::function<void(QMessageBox &)> run = {});

    void showInUseAlert(int context) override;
    QCoro::Task<bool> confirmPermanentDeletion(int count) override;
    QCoro::Task<Confirmation> confirmDeletion(int count) override;
    QCoro::Task<bool> confirmRemovalWithoutTrash(int count, QString reason) override;
    void showKeptByPolicyAlert(int count) override;
    void showPartialFailureAlert(int deleted, int failed) override;
    void showUsageUnknownAlert(const QStringList &reasons) override;

private:
    QWidget *parentWindow() const;
    QFuture<AlertAnswer> ask(const Alert &alert) const;
    void notify(Alert::Icon icon, const QString &title, const QString &message) const;
    QCoro::Task<bool> confirm(Alert::Icon icon, QString title, QString message, QString confirmKey) const;

    std::function<QWidget *()> m_parent;
    std::function<void(QMessageBox &)> m_run;
};

} // namespace rc
