#pragma once

#include "managemedia/OptionList.h"

namespace rc {
class AutoRelinkViewModel;
class FileIcons;
class LinkStatusModel;
} // namespace rc

namespace rc::managemedia {
class CurrentDistributionPanel;
} // namespace rc::managemedia

namespace rc::managemedia {

class DestinationChooser final : public OptionList
{
    Q_OBJECT
public:
    DestinationChooser(AutoRelinkViewModel &model, LinkStatusModel &linkStatus, FileIcons &icons,
                       QWidget *parent = nullptr);
    void refresh();
    void refreshDistribution();
    CurrentDistributionPanel *distribution() const { return m_distribution; }
    bool showsEmptyState() const { return m_empty; }

private:
    AutoRelinkViewModel &m_model;
    LinkStatusModel &m_linkStatus;
    CurrentDistributionPanel *m_distribution;
    bool m_empty = false;
};

} // namespace rc::managemedia
