#pragma once

class QWidget;

namespace rc {

class Page2ViewModel;

// Page 2's screen over the process's model and the process's services (the
// registry, the usage marks, the stored analyses, the metadata cache, the
// volume events). Main thread; the caller parents the widget.
QWidget *makePage2Screen(Page2ViewModel &model);

} // namespace rc
