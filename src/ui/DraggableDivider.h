#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

namespace rc {

// A share between 0 and 1 kept in a preference: the object and the name of
// its property (AppPreferences' page1HorizontalRatio, say), read, written
// and watched through its getter, setter and change signal.
struct RatioBinding {
    QPointer<QObject> owner;
    QByteArray property;
};

struct DividerLimits {
    double minRatio = 0;
    double maxRatio = 1;
    std::optional<double> snapRatio;
    double snapThresholdPoints = 0;
};

// The ratio for a drag of `translation` points over `total` points from
// `startRatio`: clamped into the limits (the minimum first), then snapped
// when within the threshold of the snap ratio (not clamped again).
double draggedRatio(double startRatio, double translation, double total, const DividerLimits &limits);
// The double-click reset: the snap ratio clamped, none without one.
std::optional<double> resetRatio(const DividerLimits &limits);

// The bar between two panes, our own widget because QSplitter has no clamp,
// snap or double-click reset. A drag starts after 10 points and writes the
// binding on every move; a ratio changed from outside (a reset, another
// window) becomes the start of the next drag. While a drag runs the bound
// ratio is not copied into its start: the drag's translation already counts
// from there, and copying each write back would count the movement twice
// and make the divider run away. Over the bar the resize cursor is pushed
// once and popped once.
class DraggableDivider : public QWidget
{
    Q_OBJECT

public:
    static constexpr double kBarThickness = 6;
    static constexpr double kDragThreshold = 10;

    // Vertical: a vertical line between side-by-side panes, dragged left and
    // right. Horizontal: between stacked panes, with snap and reset.
    DraggableDivider(Qt::Orientation orientation, RatioBinding binding, DividerLimits limits,
                     std::optional<double> lineThickness = std::nullopt, double lineInset = 0,
                     QWidget *parent = nullptr);
    ~DraggableDivider() override;

    // The length, in points, that the ratio divides.
    void setTotalLength(double points) { m_total = points; }
    // The snap ratio follows the layout (the preview's media proportions).
    void setSnapRatio(std::optional<double> ratio) { m_limits.snapRatio = ratio; }
    const DividerLimits &limits() const { return m_limits; }
    double ratio() const;
    double dragStartRatio() const { return m_dragStartRatio; }
    bool isCursorPushed() const { return m_cursorPushed; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private slots:
    void boundRatioChanged();

private:
    double along(const QPointF &point) const;
    void write(double ratio);
    void popCursor();

    Qt::Orientation m_orientation;
    RatioBinding m_binding;
    DividerLimits m_limits;
    std::optional<double> m_lineThickness;
    double m_lineInset;
    double m_total = 0;
    double m_dragStartRatio = 0;
    std::optional<QPointF> m_pressPoint;
    bool m_dragging = false;
    bool m_cursorPushed = false;
};

class VerticalDraggableDivider final : public DraggableDivider
{
    Q_OBJECT
public:
    VerticalDraggableDivider(RatioBinding binding, double minRatio, double maxRatio,
                             std::optional<double> lineThickness = std::nullopt, double lineVerticalInset = 0,
                             QWidget *parent = nullptr)
        : DraggableDivider(Qt::Vertical, std::move(binding), DividerLimits{minRatio, maxRatio, std::nullopt, 0},
                           lineThickness, lineVerticalInset, parent)
    {
    }
};

class HorizontalDraggableDivider final : public DraggableDivider
{
    Q_OBJECT
public:
    HorizontalDraggableDivider(RatioBinding binding, DividerLimits limits,
                               std::optional<double> lineThickness = std::nullopt, double lineHorizontalInset = 0,
                               QWidget *parent = nullptr)
        : DraggableDivider(Qt::Horizontal, std::move(binding), limits, lineThickness, lineHorizontalInset, parent)
    {
    }
};

} // namespace rc
