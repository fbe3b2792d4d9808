#pragma once

#include <optional>

class QWidget;

namespace rc {

// A fixed width and height of `host`, re-applied at every text size; an
// absent or infinite value leaves that axis free.
void setScaledFixedFrame(QWidget *host, std::optional<double> width, std::optional<double> height);

} // namespace rc
