#pragma once

class QButtonGroup;

namespace rc {

// Makes the checked button of an exclusive group its one Tab stop, however
// it came to be checked (a click, the arrows, or its owner's call): Tab
// goes into the group at the chosen button, and the arrows move within it.
// Qt moves the stop only when a button is clicked.
void keepTabStopOnChecked(QButtonGroup &group);

} // namespace rc
