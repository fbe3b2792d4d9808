#pragma once

#include "managemedia/OptionList.h"

#include <QStringList>

namespace rc {
class AutoRelinkViewModel;
class LinkStatusModel;
} // namespace rc

namespace rc::managemedia {

class ExternalizeTarget final : public OptionList
{
    Q_OBJECT
public:
    ExternalizeTarget(AutoRelinkViewModel &model, LinkStatusModel &linkStatus, QWidget *parent = nullptr);
    void refresh();
    // The receipt's three runs, empty without a change.
    QStringList receiptRuns() const { return m_receipt; }

private:
    AutoRelinkViewModel &m_model;
    LinkStatusModel &m_linkStatus;
    QStringList m_receipt;
};

} // namespace rc::managemedia
