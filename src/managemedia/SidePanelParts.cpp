#include "managemedia/SidePanelParts.h"

#include "core/Localizable.h"
#include "model/UiText.h"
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

QString keyed(const QString &key, const QString &argument)
{
    return UiText::format(key, {argument});
}

QString counted(qint64 number)
{
    return UiText::format(QStringLiteral("%lld"), {QString::number(number)});
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: rgba(255,255,255,26); border: none;"));
    return line;
}

void styleLabel(QLabel *label, double factor, QColor color)
{
    setRelativeFont(label, factor);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

RowPart radio(bool chosen)
{
    return RowPart::symbol(chosen ? QStringLiteral("circle.inset.filled") : QStringLiteral("circle"),
                           chosen ? colors::blue() : colors::secondary());
}

} // namespace rc::managemedia
