#pragma once

#include "pages/libraries/Page1FolderLibraries.h"

#include <functional>

namespace rc {

// The removal question in a warning box with its "don't ask again" box; the
// answer is handed on once the user gives it.
void askLibraryRemovalInAlert(std::function<void(Page1FolderLibraries::RemovalAnswer)> answered);

} // namespace rc
