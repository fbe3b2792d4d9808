#pragma once

#include <memory>

namespace rc {

class Page1ViewModel;
class Page2ViewModel;
class Page3ViewModel;

// The process's page models, made once with the real services.
struct ApplicationPageModels {
    std::shared_ptr<Page1ViewModel> page1;
    std::shared_ptr<Page2ViewModel> page2;
    std::shared_ptr<Page3ViewModel> page3;
};

// Main thread, after installApplicationServices(); each call makes new models.
ApplicationPageModels applicationPageModels();

} // namespace rc
