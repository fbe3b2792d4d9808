#pragma once

#include <memory>

namespace rc {

class Page1ViewModel;
class Page2ViewModel;

// The process's page models, made once with the real services. Page 3 has no
// model of its own in this build yet.
struct ApplicationPageModels {
    std::shared_ptr<Page1ViewModel> page1;
    std::shared_ptr<Page2ViewModel> page2;
};

// Main thread, after installApplicationServices(); each call makes new models.
ApplicationPageModels applicationPageModels();

} // namespace rc
