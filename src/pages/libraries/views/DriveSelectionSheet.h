#pragma once

#include "library/FCPQuickScanService.h"

#include <QDialog>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace rc {

// The choice of volumes for the library search, without widgets.
class DriveChoice
{
public:
    using Volume = FCPQuickScanService::VolumeInfo;
    explicit DriveChoice(QList<Volume> volumes = {}) : m_volumes(std::move(volumes)) {}

    const QList<Volume> &volumes() const { return m_volumes; }
    bool isSelected(const QString &url) const { return m_selected.contains(url); }
    void toggle(const QString &url);
    void selectAll();
    void clear();
    // Counts only: zero of zero counts as all.
    bool allSelected() const { return m_selected.size() == m_volumes.size(); }
    bool canStart() const { return !m_selected.isEmpty(); }
    // Empty when none or all are chosen.
    QString selectionCountText() const;
    // None: every volume; else exactly the chosen ones.
    std::optional<QStringList> scanArgument() const;

    // Whether another volume of the list has the same name: such rows show
    // their mount folder, or nothing tells them apart.
    bool sharesName(const Volume &volume) const;
    // The second line of a row: the kind, and the mount folder when the name
    // is shared.
    QString detailText(const Volume &volume) const;

    static QString kindTextKey(const Volume &volume);
    static QString kindSymbol(const Volume &volume);

private:
    QList<Volume> m_volumes;
    QSet<QString> m_selected;
};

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
