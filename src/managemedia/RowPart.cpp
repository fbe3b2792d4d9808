#include "managemedia/RowPart.h"

#include "core/Localizable.h"
#include "linkstatus/LinkStatusModel.h"
#include "model/FileSizeFormat.h"
#include "relink/AutoRelinkViewModel.h"
#include "relink/FixBrokenChoices.h"
#include "relink/LinkStatusLists.h"
#include "ui/FileIcons.h"
#include "ui/LibraryGlyph.h"
#include "ui/ScaledLength.h"
#include "ui/ShellColors.h"
#include "ui/StatusCapsule.h"
#include "ui/SymbolIcons.h"
#include "ui/UITextSizeScaling.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <cmath>

namespace rc::managemedia {

// ---------------------------------------------------------------------------
// PaintedRow

RowPart RowPart::symbol(QString name, QColor color, TextStyle style, double frame)
{
    RowPart part;
    part.kind = Kind::symbol;
    part.value = std::move(name);
    part.color = color;
    part.style = style;
    part.frame = frame;
    return part;
}

RowPart RowPart::text(QString text, QColor color, TextStyle style, bool monospaced)
{
    RowPart part;
    part.kind = Kind::text;
    part.value = std::move(text);
    part.color = color;
    part.style = style;
    part.monospaced = monospaced;
    return part;
}

RowPart RowPart::capsule(QString symbol, QString text, QColor color)
{
    RowPart part;
    part.kind = Kind::capsule;
    part.value = std::move(text);
    part.frame = 0;
    part.color = color;
    part.isNetwork = false;
    part.style = TextStyle::caption2;
    // The symbol rides in `monospaced`'s place would be confusing: keep it in value's twin.
    part.value = symbol + u'\n' + part.value;
    return part;
}

RowPart RowPart::drive(bool isNetwork, bool isInternal)
{
    RowPart part;
    part.kind = Kind::drive;
    part.isNetwork = isNetwork;
    part.isInternal = isInternal;
    part.color = colors::secondary();
    part.style = TextStyle::caption2;
    return part;
}

RowPart RowPart::spacer(double minLength)
{
    RowPart part;
    part.kind = Kind::spacer;
    part.minLength = minLength;
    return part;
}

} // namespace rc::managemedia
