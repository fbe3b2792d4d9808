#include "managemedia/BarFrame.h"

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
// Bars

void paintDistributionBar(QPainter &painter, const QRectF &rect, const BarFrame &frame)
{
    painter.save();
    painter.setClipRect(rect);
    const BarPosition at = interpolateBar(frame.progress, frame.fromLeaving, frame.toLeaving, frame.fromArriving,
                                          frame.toArriving);
    const double unit = rect.width() / double(std::max<qint64>(1, frame.denom));
    painter.fillRect(rect, colors::withAlpha(colors::secondary(), 0.15));
    double x = rect.left();
    for (const BarSegment &segment : frame.segments) {
        const double w = segment.count > 0 ? std::max(1.0, segment.count * unit) : 0;
        painter.fillRect(QRectF(x, rect.top(), w, rect.height()), colors::state(segment.state));
        x += w;
    }
    const double leaving = std::max(0.0, at.leaving) * unit;
    painter.fillRect(QRectF(rect.left() + (frame.base - at.leaving) * unit, rect.top(), leaving, rect.height()),
                     colors::withAlpha(colors::panelGrey(), 0.7));
    const double arriving = std::max(0.0, at.arriving) * unit;
    if (arriving > 0) {
        const QRectF extension(rect.left() + frame.base * unit, rect.top(), arriving, rect.height());
        painter.fillRect(extension, colors::green());
        painter.setClipRect(extension.intersected(rect));
        painter.setPen(QPen(Qt::white, 1));
        painter.drawRect(extension.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    painter.restore();
}

} // namespace rc::managemedia
