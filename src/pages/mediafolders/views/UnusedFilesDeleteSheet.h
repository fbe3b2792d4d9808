#pragma once

#include "model/MediaFile.h"

#include <QDialog>

#include <functional>

class QPushButton;

namespace rc {

class FileIcons;

// The confirmation before the unused files of the selected folder are
// deleted: the files with their count and total size, a warning that
// differs for the Trash and for deleting for good, Cancel and a red
// confirm button. It deletes nothing and never closes itself: both buttons
// only call their actions, and the host closes it when its request goes.
//
// Return confirms a move to the Trash. A permanent deletion cannot be
// undone, so there Cancel is the default button and Return does nothing:
// only a click on the confirm button deletes for good. Escape (and closing
// the window) cancels in both modes.
class UnusedFilesDeleteSheet final : public QDialog
{
    Q_OBJECT
public:
    UnusedFilesDeleteSheet(QList<MediaFile> files, bool permanentDelete, FileIcons &icons,
                           std::function<void()> onConfirm, std::function<void()> onCancel,
                           QWidget *parent = nullptr);

    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *cancelButton() const { return m_cancel; }
    QString summaryText() const { return m_summary; }
    bool isPermanent() const { return m_permanent; }

    // The host's close once the request has gone.
    void dismiss();

    void reject() override;
    void accept() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool m_permanent;
    std::function<void()> m_onConfirm;
    std::function<void()> m_onCancel;
    QPushButton *m_confirm = nullptr;
    QPushButton *m_cancel = nullptr;
    QString m_summary;
    bool m_dismissing = false;
};

// The summary line: the count and the total of every unit.
QString unusedDeletionSummary(const QList<MediaFile> &files);

} // namespace rc
