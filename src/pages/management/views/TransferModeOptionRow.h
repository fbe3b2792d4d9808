#pragma once

#include "model/TransferMode.h"

#include <QToolButton>

class QLabel;
class QVBoxLayout;

namespace rc::page3 {

// One choice of a transfer mode as the destination panels draw it: a radio
// mark, the title and the description on one line, the whole row a button.
// The transfer panel and the external-to-external panel share it so their
// choices look and read alike.
class TransferModeOptionRow : public QToolButton
{
    Q_OBJECT
public:
    TransferModeOptionRow(TransferMode mode, const QString &title, const QString &description,
                          QWidget *parent = nullptr);

    TransferMode mode() const { return m_mode; }
    // Selected and destructive: red mark and title; selected: accent mark,
    // primary description; otherwise secondary.
    void setChoice(bool selected, bool destructive);

    QLabel *radio() const { return m_radio; }
    QLabel *title() const { return m_title; }
    QLabel *description() const { return m_description; }

private:
    TransferMode m_mode;
    QLabel *m_radio;
    QLabel *m_title;
    QLabel *m_description;
};

// Adds the "Options" header of a destination panel to `column` and returns
// the padded list, already in `column`, that takes the panel's option rows.
QVBoxLayout *addTransferOptionsHeader(QVBoxLayout *column, QWidget *owner);

} // namespace rc::page3
