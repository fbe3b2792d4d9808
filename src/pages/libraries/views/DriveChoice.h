#pragma once

#include "library/FCPQuickScanService.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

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

} // namespace rc
