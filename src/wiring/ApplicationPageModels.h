#pragma once

#include <memory>

namespace rc {

class Page1ViewModel;

// The process's page models, made once with the real services. Pages 2 and 3
// have no model of their own in this build yet.
struct ApplicationPageModels {
    std::shared_ptr<Page1ViewModel> page1;
};

// Main thread, after installApplicationServices(); each call makes new models.
ApplicationPageModels applicationPageModels();

} // namespace rc
