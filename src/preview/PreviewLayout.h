#pragma once

#include "ui/ScaledLayouts.h"

#include <QWidget>

#include <optional>

namespace rc {

// A scaled stack installed as the host's layout (the kit's stacks only
// follow the host's scale).
inline ScaledVBoxLayout *vstackOn(QWidget *host, std::optional<double> spacing = std::nullopt,
                                  Qt::Alignment alignment = {})
{
    auto *stack = new ScaledVBoxLayout(host, spacing, alignment);
    host->setLayout(stack);
    return stack;
}

inline ScaledHBoxLayout *hstackOn(QWidget *host, std::optional<double> spacing = std::nullopt,
                         Qt::Alignment alignment = Qt::AlignVCenter)
{
    auto *stack = new ScaledHBoxLayout(host, spacing, alignment);
    host->setLayout(stack);
    return stack;
}

} // namespace rc
