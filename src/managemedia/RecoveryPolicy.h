#pragma once

#include "managemedia/OptionList.h"

namespace rc {
class AutoRelinkViewModel;
class LinkStatusModel;
} // namespace rc

namespace rc::managemedia {

class RecoveryPolicy final : public OptionList
{
    Q_OBJECT
public:
    RecoveryPolicy(AutoRelinkViewModel &model, QWidget *parent = nullptr);
    void refresh();

private:
    AutoRelinkViewModel &m_model;
};

} // namespace rc::managemedia
