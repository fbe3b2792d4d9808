#pragma once

#include "model/EmbedDeletionWarning.h"
#include "pages/management/views/TransferSheet.h"

#include <functional>

class QScrollArea;

namespace rc::page3 {

// The warning before a move-and-delete embed: the files other libraries
// still link to, red where no other copy exists (embedded, their external
// files kept), yellow where a copy elsewhere stays for them (deleted).
// Proceeding deletes files, so Return never proceeds: Cancel is the default
// button and Escape cancels.
class EmbedDeletionWarningSheet : public TransferSheet
{
    Q_OBJECT
public:
    EmbedDeletionWarningSheet(const EmbedDeletionWarning &data, std::function<void()> onConfirm,
                              std::function<void()> onCancel, QWidget *parent = nullptr);

    QScrollArea *scrollArea() const { return m_scroll; }
    // Hides the sheet without answering it (its owner's state already did).
    void dismiss();

private:
    QScrollArea *m_scroll;
};

} // namespace rc::page3
