#include "managemedia/OptionList.h"

#include "managemedia/PaintedRow.h"
#include "managemedia/SidePanelParts.h"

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
// Option lists

OptionList::OptionList(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 4, 0, 4);
    m_layout->setSpacing(0);
    m_layout->setAlignment(Qt::AlignTop);
}

void OptionList::clearRows()
{
    // A row may be the sender of the click that asked for this refresh: it
    // goes once the click is over.
    QList<QWidget *> old(m_rows.cbegin(), m_rows.cend());
    old.append(m_extras);
    for (QWidget *widget : std::as_const(old)) {
        widget->hide();
        m_layout->removeWidget(widget);
        widget->deleteLater();
    }
    m_rows.clear();
    m_extras.clear();
    m_byKey.clear();
}

PaintedRow *OptionList::addRow(const QString &key, std::function<void()> onClick)
{
    auto *row = new PaintedRow(this);
    if (onClick)
        connect(row, &QAbstractButton::clicked, this, std::move(onClick));
    else
        row->setEnabled(false);
    m_rows.append(row);
    m_byKey.insert(key, row);
    m_layout->addWidget(row);
    return row;
}

void OptionList::addDivider(double inset)
{
    auto *holder = new QWidget(this);
    holder->setFixedHeight(1);
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(int(inset), 0, int(inset), 0);
    layout->addWidget(divider(holder));
    m_extras.append(holder);
    m_layout->addWidget(holder);
}

void OptionList::addWidget(QWidget *widget)
{
    m_extras.append(widget);
    m_layout->addWidget(widget);
}

} // namespace rc::managemedia
