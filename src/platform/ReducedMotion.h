#pragma once

#include <optional>

namespace rc::platform {

// Whether decorative motion should be left out: the desktop's animation
// switch where the desktop exposes one (GTK's gtk-enable-animations in the
// user's settings.ini, read once), off otherwise. Tests set it.
bool prefersReducedMotion();
void setPrefersReducedMotion(std::optional<bool> value);

} // namespace rc::platform
