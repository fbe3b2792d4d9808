#pragma once

#include "model/AffectedLibrariesConfirmData.h"
#include "model/TransferMode.h"
#include "pages/management/views/TransferSheet.h"

#include <functional>

class QLabel;
class QScrollArea;

namespace rc {
class FileIcons;
}

namespace rc::page3 {

// The question before a move or copy between external folders: which other
// libraries link to the files and will be re-pointed. A move takes the files
// out of their folder for good, so its confirmation is a click: Return
// cancels there, as Escape does in every mode.
class AffectedLibrariesConfirmSheet : public TransferSheet
{
    Q_OBJECT
public:
    AffectedLibrariesConfirmSheet(AffectedLibrariesConfirmData data, TransferMode mode, FileIcons &icons,
                                  std::function<void()> onConfirm, std::function<void()> onCancel,
                                  QWidget *parent = nullptr);

    // The presenter's mode changed while the sheet is up: redraw for it.
    void setMode(TransferMode mode);
    TransferMode mode() const { return m_mode; }
    const AffectedLibrariesConfirmData &data() const { return m_data; }
    // Hides the sheet without answering it (its owner's state already did).
    void dismiss();

    QLabel *countLine() const { return m_countLine; }
    QWidget *noAffectedLine() const { return m_noAffected; }
    QScrollArea *libraryList() const { return m_list; }
    QLabel *modeNote() const { return m_note; }

private:
    void applyMode();
    AffectedLibrariesConfirmData m_data;
    TransferMode m_mode;
    QLabel *m_icon = nullptr;
    QLabel *m_countLine = nullptr;
    QWidget *m_noAffected = nullptr;
    QScrollArea *m_list = nullptr;
    QLabel *m_note = nullptr;
};

} // namespace rc::page3
