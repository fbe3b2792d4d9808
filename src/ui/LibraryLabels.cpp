#include "ui/LibraryLabels.h"

#include "appservices/AppPreferences.h"
#include "core/Localizable.h"
#include "model/VolumeNames.h"
#include "ui/FileIcons.h"
#include "ui/LibraryGlyph.h"
#include "ui/ShellColors.h"
#include "ui/SortPopover.h"
#include "ui/SymbolIcons.h"
#include "ui/UITextSizeScaling.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QAction>
#include <QPainter>

#include <cmath>

namespace rc {

QString libraryPathPrefix(const std::optional<QString> &libraryPath, std::optional<int> parentDepth)
{
    if (!libraryPath)
        return {};
    QString path = *libraryPath;
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    const QString parent = path.section(u'/', 0, -2);
    const QString display = volumePrefixedDisplayPath(parent.isEmpty() ? QStringLiteral("/") : parent);
    if (!parentDepth)
        return display;
    const QStringList pieces = display.split(u'/', Qt::SkipEmptyParts);
    const int keep = std::clamp(*parentDepth, 0, int(pieces.size()));
    return pieces.mid(pieces.size() - keep).join(u'/');
}

QString libraryDisplayName(const std::optional<QString> &libraryPath)
{
    if (!libraryPath)
        return {};
    const QString name = libraryPath->section(u'/', -1, -1, QString::SectionSkipEmpty);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.left(dot) : name;
}

LibraryPathLabel::LibraryPathLabel(FileIcons &icons, Options options, QWidget *parent)
    : QWidget(parent), m_icons(icons), m_options(std::move(options))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(&icons, &FileIcons::iconsChanged, this, qOverload<>(&QWidget::update));
}

QSize LibraryPathLabel::sizeHint() const
{
    const double s = uiFontScaleOf(this);
    const QFontMetricsF prefixMetrics(scaledFontAt(s, m_options.fontStyle));
    const QFontMetricsF nameMetrics(scaledFontAt(s, m_options.fontStyle, m_options.nameWeight));
    const QString head = prefix();
    const double width = (head.isEmpty() ? 0 : prefixMetrics.horizontalAdvance(head + u'/'))
                         + m_options.iconSize * s + nameMetrics.horizontalAdvance(libraryDisplayName(m_options.libraryPath));
    const double height = std::max(nameMetrics.height(), m_options.iconSize * s);
    return {int(std::ceil(width)), int(std::ceil(height))};
}

QSize LibraryPathLabel::minimumSizeHint() const
{
    return {int(std::ceil(m_options.iconSize * uiFontScaleOf(this))), sizeHint().height()};
}

void LibraryPathLabel::paintEvent(QPaintEvent *)
{
    const double s = uiFontScaleOf(this);
    QPainter painter(this);
    const QFont prefixFont = scaledFontAt(s, m_options.fontStyle);
    const QFont nameFont = scaledFontAt(s, m_options.fontStyle, m_options.nameWeight);
    const QFontMetricsF prefixMetrics(prefixFont);
    const QFontMetricsF nameMetrics(nameFont);
    const double icon = m_options.iconSize * s;
    const QString name = libraryDisplayName(m_options.libraryPath);
    // The name and the icon keep their room; the prefix takes what is left,
    // losing its start first.
    const double nameWidth = std::min(nameMetrics.horizontalAdvance(name), std::max(0.0, width() - icon));
    const QString head = prefix();
    double x = 0;
    if (!head.isEmpty()) {
        const double room = std::max(0.0, width() - icon - nameWidth);
        const QString shown = prefixMetrics.elidedText(head + u'/', Qt::ElideLeft, room);
        painter.setFont(prefixFont);
        painter.setPen(m_options.foreground);
        painter.drawText(QRectF(0, 0, room, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
        x = prefixMetrics.horizontalAdvance(shown);
    }
    const QRectF iconRect(x, (height() - icon) / 2, icon, icon);
    if (m_options.libraryPath)
        m_icons.icon(*m_options.libraryPath).paint(&painter, iconRect.toAlignedRect());
    else
        paintLibraryGlyph(painter, iconRect, m_options.foreground);
    x += icon;
    painter.setFont(nameFont);
    painter.setPen(m_options.foreground);
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     nameMetrics.elidedText(name, Qt::ElideRight, width() - x));
}

void LibraryPathLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

LibrarySortMenu::LibrarySortMenu(Scope scope, AppPreferences &preferences, QWidget *parent)
    : QToolButton(parent), m_scope(scope), m_preferences(preferences)
{
    setText(localized(QStringLiteral("sort_button")) + QStringLiteral(" \u25BE"));
    setToolTip(localized(QStringLiteral("sort_button_help")));
    setAutoRaise(true);
    for (const LibrarySortField value : allLibrarySortFields()) {
        auto *action = new QAction(localized(menuLabelKey(value)), this);
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, [this, value] {
            switch (m_scope) {
            case Scope::library: m_preferences.setLibrarySortField(value); break;
            case Scope::mediaFolder: m_preferences.setMediaFolderSortField(value); break;
            case Scope::mediaFile: m_preferences.setMediaFileSortField(value); break;
            }
            refreshMarks();
        });
        m_fields << action;
    }
    for (const LibrarySortDirection value : allLibrarySortDirections()) {
        auto *action = new QAction(localized(menuLabelKey(value)), this);
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, [this, value] {
            switch (m_scope) {
            case Scope::library: m_preferences.setLibrarySortDirection(value); break;
            case Scope::mediaFolder: m_preferences.setMediaFolderSortDirection(value); break;
            case Scope::mediaFile: m_preferences.setMediaFileSortDirection(value); break;
            }
            refreshMarks();
        });
        m_orders << action;
    }
    m_popover = new SortPopover(localized(QStringLiteral("sort_section_field")), m_fields,
                                localized(QStringLiteral("sort_section_order")), m_orders, this);
    connect(this, &QToolButton::clicked, this, [this] {
        if (m_popover->isVisible()) {
            m_popover->hide();
            return;
        }
        refreshMarks();
        m_popover->showBelow(this);
    });
    // A change made elsewhere (another menu of the scope) shows at once.
    for (auto signal : {&AppPreferences::librarySortFieldChanged, &AppPreferences::mediaFolderSortFieldChanged,
                        &AppPreferences::mediaFileSortFieldChanged})
        connect(&m_preferences, signal, this, &LibrarySortMenu::refreshMarks);
    for (auto signal : {&AppPreferences::librarySortDirectionChanged, &AppPreferences::mediaFolderSortDirectionChanged,
                        &AppPreferences::mediaFileSortDirectionChanged})
        connect(&m_preferences, signal, this, &LibrarySortMenu::refreshMarks);
    refreshMarks();
}

LibrarySortField LibrarySortMenu::field() const
{
    switch (m_scope) {
    case Scope::library: return m_preferences.librarySortField();
    case Scope::mediaFolder: return m_preferences.mediaFolderSortField();
    case Scope::mediaFile: return m_preferences.mediaFileSortField();
    }
    return LibrarySortField::name;
}

LibrarySortDirection LibrarySortMenu::direction() const
{
    switch (m_scope) {
    case Scope::library: return m_preferences.librarySortDirection();
    case Scope::mediaFolder: return m_preferences.mediaFolderSortDirection();
    case Scope::mediaFile: return m_preferences.mediaFileSortDirection();
    }
    return LibrarySortDirection::ascending;
}

QAction *LibrarySortMenu::fieldAction(LibrarySortField value) const
{
    return m_fields.value(int(value));
}

QAction *LibrarySortMenu::orderAction(LibrarySortDirection value) const
{
    return m_orders.value(int(value));
}

void LibrarySortMenu::refreshMarks()
{
    const QColor accent = shellcolors::accent();
    const QColor secondary = shellcolors::secondaryText();
    const auto mark = [&](QAction *action, bool selected) {
        action->setChecked(selected);
        // Drawn at the size the rows show it: a smaller picture is not grown.
        action->setIcon(QIcon(symbols::pixmap(selected ? QStringLiteral("circle.inset.filled") : QStringLiteral("circle"),
                                              qRound(14 * uiFontScaleOf(this)), selected ? accent : secondary)));
    };
    for (int i = 0; i < m_fields.size(); ++i)
        mark(m_fields[i], int(field()) == i);
    for (int i = 0; i < m_orders.size(); ++i)
        mark(m_orders[i], int(direction()) == i);
}

} // namespace rc
