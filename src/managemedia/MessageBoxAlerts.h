#pragma once

#include "managemedia/ManageMediaRules.h"

#include <QPointer>
#include <QWidget>

namespace rc::managemedia {

// The alerts of the window as QMessageBox: buttons added in the request's
// order, default and escape buttons set, the don't-ask box as its check box.
class MessageBoxAlerts final : public AlertPresenter
{
public:
    explicit MessageBoxAlerts(QWidget *parent) : m_parent(parent) {}
    AlertAnswer present(const AlertSpec &spec) override;

private:
    QPointer<QWidget> m_parent;
};

} // namespace rc::managemedia
