#pragma once

#include "ui/ScaledStacks.h"

#include <QWidget>

#include <optional>

namespace rc {

// A scaled stack installed as the host's layout (the kit's stacks only
// follow the host's scale).
inline SVStack *vstackOn(QWidget *host, std::optional<double> spacing = std::nullopt, Qt::Alignment alignment = {})
{
    auto *stack = new SVStack(host, spacing, alignment);
    host->setLayout(stack);
    return stack;
}

inline SHStack *hstackOn(QWidget *host, std::optional<double> spacing = std::nullopt,
                         Qt::Alignment alignment = Qt::AlignVCenter)
{
    auto *stack = new SHStack(host, spacing, alignment);
    host->setLayout(stack);
    return stack;
}

} // namespace rc
