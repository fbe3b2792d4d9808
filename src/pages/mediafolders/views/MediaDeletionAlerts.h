#pragma once

#include "fileops/MediaDeletionPrompts.h"

#include <functional>

class QMessageBox;
class QWidget;

namespace rc {

// The media deletion service's questions and notices as modal message
// boxes over the active window. Every question's first button is Cancel,
// which is both its default and its escape button: Return alone never
// deletes, least of all for good. Main thread.
class MediaDeletionAlerts final : public MediaDeletionPrompts
{
public:
    // `parent` is asked for the alerts' window each time (empty: the active
    // window); `run` shows a built alert and waits for its answer (empty:
    // exec()), a seam for tests.
    explicit MediaDeletionAlerts(std::function<QWidget *()> parent = {},
                                 std::function<void(QMessageBox &)> run = {});

    void showInUseAlert(int context) override;
    bool confirmPermanentDeletion(int count) override;
    Confirmation confirmDeletion(int count) override;
    bool confirmRemovalWithoutTrash(int count, const QString &reason) override;
    void showKeptByPolicyAlert(int count) override;
    void showPartialFailureAlert(int deleted, int failed) override;
    void showUsageUnknownAlert(const QStringList &reasons) override;

private:
    QWidget *parentWindow() const;
    void run(QMessageBox &box) const;
    void notify(int icon, const QString &title, const QString &message) const;
    bool confirm(int icon, const QString &title, const QString &message, const QString &confirmKey) const;

    std::function<QWidget *()> m_parent;
    std::function<void(QMessageBox &)> m_run;
};

} // namespace rc
