#include "pages/libraries/views/DriveChoice.h"

#include "core/Localizable.h"
#include "model/UiText.h"

#include <algorithm>

namespace rc {

void DriveChoice::toggle(const QString &url)
{
    if (!m_selected.remove(url))
        m_selected.insert(url);
}

void DriveChoice::selectAll()
{
    for (const Volume &volume : std::as_const(m_volumes))
        m_selected.insert(volume.url);
}

void DriveChoice::clear()
{
    m_selected.clear();
}

QString DriveChoice::selectionCountText() const
{
    if (m_selected.isEmpty() || allSelected())
        return {};
    const QString key = QStringLiteral("drive_scan_selection_count %lld");
    if (localized(key) == key)
        return QStringLiteral("선택한 ") + QString::number(m_selected.size()) + QStringLiteral("개 드라이브 검색");
    return UiText::fromKey(key, {qint64(m_selected.size())}).text();
}

std::optional<QStringList> DriveChoice::scanArgument() const
{
    if (allSelected())
        return std::nullopt;
    return QStringList(m_selected.cbegin(), m_selected.cend());
}

bool DriveChoice::sharesName(const Volume &volume) const
{
    return std::any_of(m_volumes.cbegin(), m_volumes.cend(),
                       [&](const Volume &other) { return other.url != volume.url && other.name == volume.name; });
}

QString DriveChoice::detailText(const Volume &volume) const
{
    const QString kind = localized(kindTextKey(volume));
    return sharesName(volume) ? kind + QStringLiteral(" · ") + volume.url : kind;
}

QString DriveChoice::kindTextKey(const Volume &volume)
{
    if (!volume.isLocal)
        return QStringLiteral("drive_type_network");
    return volume.url == QStringLiteral("/") ? QStringLiteral("drive_type_internal")
                                             : QStringLiteral("drive_type_external");
}

QString DriveChoice::kindSymbol(const Volume &volume)
{
    if (!volume.isLocal)
        return QStringLiteral("network");
    return volume.url == QStringLiteral("/") ? QStringLiteral("internaldrive") : QStringLiteral("externaldrive");
}

} // namespace rc
