#pragma once

#include <functional>

namespace rc {

class Page3DropActions;

namespace page3 {

// The views reach the drop actions through a source, so a test can hand in
// its own without building the page.
using DropActionsSource = std::function<Page3DropActions &()>;

} // namespace page3
} // namespace rc
