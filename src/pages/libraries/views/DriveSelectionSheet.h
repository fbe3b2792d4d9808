#pragma once

#include "library/FCPQuickScanService.h"
#include "pages/libraries/views/DriveChoice.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace rc {

// The sheet that lists the mounted volumes and starts the search on the
// chosen ones. Modal to the page's window; the volume list is read when it
// opens. Its opener gives it the user's text size.
class DriveSelectionSheet : public QDialog
{
    Q_OBJECT
public:
    DriveSelectionSheet(QList<DriveChoice::Volume> volumes, std::function<void(std::optional<QStringList>)> onScan,
                        std::function<void()> onCancel, QWidget *parent = nullptr);
    DriveChoice &choice() { return m_choice; }
    QAbstractButton *startButton() const { return m_start; }
    QAbstractButton *rowButton(int index) const { return m_rows.value(index); }
    QScrollArea *volumeList() const { return m_scroll; }
    void start();

protected:
    void reject() override;

private:
    void refresh();

    DriveChoice m_choice;
    std::function<void(std::optional<QStringList>)> m_onScan;
    std::function<void()> m_onCancel;
    QAbstractButton *m_selectAll = nullptr;
    QAbstractButton *m_clear = nullptr;
    QAbstractButton *m_start = nullptr;
    QLabel *m_count = nullptr;
    QScrollArea *m_scroll = nullptr;
    QList<QAbstractButton *> m_rows;
    bool m_done = false;
};

} // namespace rc
