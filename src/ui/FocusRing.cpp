#include "ui/FocusRing.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

namespace rc {
namespace {

FocusRing *g_ring = nullptr;
constexpr char kShowsKeyboardRow[] = "rcShowsKeyboardRow";

// Keys by which a keyboard user moves or acts: after one, the focus is the
// keyboard's and is shown.
bool isKeyboardNavigation(const QKeyEvent &key)
{
    switch (key.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return key.modifiers() & (Qt::AltModifier | Qt::ControlModifier);
    }
}

} // namespace

QColor focusRingColour()
{
    return QColor(255, 255, 255);
}

FocusRingOverlay::FocusRingOverlay(QWidget *target) : QWidget(target)
{
    setObjectName(QStringLiteral("focusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void showKeyboardRow(QAbstractItemView *list)
{
    list->setProperty(kShowsKeyboardRow, true);
}

bool showsKeyboardRow(const QWidget *widget)
{
    return widget && widget->property(kShowsKeyboardRow).toBool();
}

void FocusRingOverlay::followRows(QAbstractItemView *list)
{
    for (const QMetaObject::Connection &connection : std::as_const(m_rowWatch))
        disconnect(connection);
    m_rowWatch.clear();
    m_list = list;
    if (!list)
        return;
    const auto repaint = [this] { update(); };
    // The row moves with the keyboard, the scrolling, and the rows' own
    // changes of height or number.
    if (list->selectionModel())
        m_rowWatch.append(connect(list->selectionModel(), &QItemSelectionModel::currentChanged, this, repaint));
    m_rowWatch.append(connect(list->verticalScrollBar(), &QScrollBar::valueChanged, this, repaint));
    if (QAbstractItemModel *model = list->model()) {
        // Queued: the list lays its rows out again first.
        m_rowWatch.append(connect(model, &QAbstractItemModel::layoutChanged, this, repaint, Qt::QueuedConnection));
        m_rowWatch.append(connect(model, &QAbstractItemModel::modelReset, this, repaint, Qt::QueuedConnection));
        m_rowWatch.append(connect(model, &QAbstractItemModel::rowsInserted, this, repaint, Qt::QueuedConnection));
        m_rowWatch.append(connect(model, &QAbstractItemModel::rowsRemoved, this, repaint, Qt::QueuedConnection));
        m_rowWatch.append(connect(model, &QAbstractItemModel::dataChanged, this, repaint, Qt::QueuedConnection));
    }
}

QRect FocusRingOverlay::rowRing() const
{
    if (!m_list || m_list != parentWidget())
        return {};
    const QModelIndex current = m_list->currentIndex();
    if (!current.isValid())
        return {};
    QWidget *viewport = m_list->viewport();
    const QRect row = m_list->visualRect(current) & viewport->rect();
    if (row.isEmpty())
        return {};
    return QRect(viewport->mapTo(m_list.data(), row.topLeft()), row.size());
}

void FocusRingOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(focusRingColour(), FocusRing::kWidth);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const double inset = FocusRing::kWidth / 2.0;
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 3, 3);
    // The keyboard row: inside the list's ring, clear of it.
    const QRect row = rowRing();
    if (!row.isEmpty()) {
        const double rowInset = FocusRing::kWidth * 1.5 + 1;
        painter.drawRoundedRect(QRectF(row).adjusted(rowInset, rowInset / 2, -rowInset, -rowInset / 2), 3, 3);
    }
}

FocusRing::FocusRing(QObject *parent) : QObject(parent) {}

void FocusRing::install(QApplication &application)
{
    if (g_ring)
        return;
    g_ring = new FocusRing(&application);
    application.installEventFilter(g_ring);
    connect(&application, &QApplication::focusChanged, g_ring, [](QWidget *, QWidget *now) {
        if (g_ring->m_keyboardMode)
            g_ring->follow(now);
        else
            g_ring->hideRing();
    });
}

FocusRing *FocusRing::instance()
{
    return g_ring;
}

QWidget *FocusRing::ringedWidget() const
{
    return m_overlay && m_overlay->isVisible() ? m_overlay->parentWidget() : nullptr;
}

bool FocusRing::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        if (isKeyboardNavigation(static_cast<const QKeyEvent &>(*event)) && !m_keyboardMode) {
            m_keyboardMode = true;
            // The focus may stay where it is (an arrow in a list): show it
            // there, once the key has done its work.
            QMetaObject::invokeMethod(this, [this] {
                if (m_keyboardMode)
                    follow(QApplication::focusWidget());
            }, Qt::QueuedConnection);
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (m_keyboardMode) {
            m_keyboardMode = false;
            hideRing();
        }
        break;
    case QEvent::Resize:
        if (m_overlay && watched == m_overlay->parentWidget())
            m_overlay->setGeometry(m_overlay->parentWidget()->rect());
        break;
    case QEvent::ChildAdded:
        // A child the widget gains later would cover the ring.
        if (m_overlay && watched == m_overlay->parentWidget() && m_overlay->isVisible())
            QMetaObject::invokeMethod(m_overlay.data(), &QWidget::raise, Qt::QueuedConnection);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void FocusRing::follow(QWidget *focus)
{
    if (!focus || focus->focusPolicy() == Qt::NoFocus || !focus->isVisible()) {
        hideRing();
        return;
    }
    if (!m_overlay) {
        m_overlay = new FocusRingOverlay(focus);
    } else if (m_overlay->parentWidget() != focus) {
        m_overlay->hide();
        m_overlay->setParent(focus);
    }
    m_overlay->setGeometry(focus->rect());
    m_overlay->followRows(showsKeyboardRow(focus) ? qobject_cast<QAbstractItemView *>(focus) : nullptr);
    m_overlay->raise();
    m_overlay->show();
    m_overlay->update();
}

void FocusRing::hideRing()
{
    if (m_overlay)
        m_overlay->hide();
}

} // namespace rc
