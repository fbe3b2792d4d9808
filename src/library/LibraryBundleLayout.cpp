#include "library/LibraryBundleLayout.h"
