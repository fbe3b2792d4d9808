#pragma once

#include "managemedia/ManageMediaRules.h"

#include <QPointer>
#include <QWidget>

namespace rc::managemedia {

// The alerts of the window as the program's alerts, over the window: buttons
// in the request's order, default and escape buttons set, the don't-ask box
// as its check box.
class MessageBoxAlerts final : public AlertPresenter
{
public:
    explicit MessageBoxAlerts(QWidget *parent) : m_parent(parent) {}
    void present(const AlertSpec &spec, std::function<void(const AlertAnswer &)> answered) override;

private:
    QPointer<QWidget> m_parent;
};

} // namespace rc::managemedia
