#pragma once

#include "pages/libraries/Page1FolderLibraries.h"

namespace rc {

// The removal question in a warning box with its "don't ask again" box.
Page1FolderLibraries::RemovalAnswer askLibraryRemovalInAlert();

} // namespace rc
