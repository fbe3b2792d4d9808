#pragma once

#include "core/JsonEnumTexts.h"

#include <QList>
#include <QString>

namespace rc {

// The three text sizes of the settings window. Identified by the raw text
// ("small", "medium", "large").
enum class UITextSize { small, medium, large };

QList<UITextSize> allUITextSizes();
// The picker's label in the user's language ("text_size_small", ...).
QString displayName(UITextSize size);

// The size's base point size: 13, 16 or 18.
int basePointSize(UITextSize size);
// The factor every scaled font, spacing, margin and frame multiplies into its
// lengths: the base point size over 13, so `small` is exactly 1.0.
double uiFontScale(UITextSize size);

inline size_t qHash(UITextSize size, size_t seed = 0) noexcept { return ::qHash(int(size), seed); }

} // namespace rc

template<>
struct rc::json::EnumTexts<rc::UITextSize> {
    static constexpr std::array<std::pair<rc::UITextSize, const char *>, 3> values{
        {{rc::UITextSize::small, "small"}, {rc::UITextSize::medium, "medium"}, {rc::UITextSize::large, "large"}}};
};
