#include "platform/ReducedMotion.h"

#include <QSettings>
#include <QStandardPaths>

namespace rc::platform {
namespace {

std::optional<bool> g_override;

bool desktopSwitch()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QSettings gtk(folder + QStringLiteral("/gtk-3.0/settings.ini"), QSettings::IniFormat);
    const QString value = gtk.value(QStringLiteral("Settings/gtk-enable-animations")).toString().trimmed().toLower();
    return value == QLatin1String("false") || value == QLatin1String("0");
}

} // namespace

bool prefersReducedMotion()
{
    if (g_override)
        return *g_override;
    static const bool reduced = desktopSwitch();
    return reduced;
}

void setPrefersReducedMotion(std::optional<bool> value)
{
    g_override = value;
}

} // namespace rc::platform
