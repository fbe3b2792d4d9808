#include "appservices/UITextSize.h"

#include "core/Localizable.h"

namespace rc {

namespace {
constexpr int kReferencePointSize = 13;
}

QList<UITextSize> allUITextSizes()
{
    return {UITextSize::small, UITextSize::medium, UITextSize::large};
}

QString displayName(UITextSize size)
{
    return localized(QStringLiteral("text_size_") + json::enumText(size));
}

int basePointSize(UITextSize size)
{
    switch (size) {
    case UITextSize::small:
        return 13;
    case UITextSize::medium:
        return 16;
    case UITextSize::large:
        return 18;
    }
    return kReferencePointSize;
}

double uiFontScale(UITextSize size)
{
    return double(basePointSize(size)) / kReferencePointSize;
}

} // namespace rc
