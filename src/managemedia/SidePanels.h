#pragma once

#include "managemedia/ManageMediaPainting.h"
#include "relink/AutoRelinkViewState.h"

#include <QAbstractButton>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QGridLayout;
class QLabel;
class QVariantAnimation;
class QVBoxLayout;

namespace rc {
class AutoRelinkViewModel;
class LinkStatusModel;
} // namespace rc

namespace rc::managemedia {

// ---------------------------------------------------------------------------
// One painted row of a side panel: symbols, texts and badges in a line, the
// whole rectangle taking clicks. The side panels' few rows are widgets.

struct RowPart {
    enum class Kind { symbol, text, capsule, drive, spacer };
    Kind kind = Kind::text;
    QString value;   // symbol name or text
    QColor color;
    TextStyle style = TextStyle::callout;
    double frame = 0; // symbols: a fixed frame width (0: the symbol's own)
    bool isNetwork = false;
    bool isInternal = false;
    bool monospaced = false;
    double minLength = 0; // spacers

    static RowPart symbol(QString name, QColor color, TextStyle style = TextStyle::callout, double frame = 0);
    static RowPart text(QString text, QColor color, TextStyle style = TextStyle::callout, bool monospaced = false);
    static RowPart capsule(QString symbol, QString text, QColor color);
    static RowPart drive(bool isNetwork, bool isInternal);
    static RowPart spacer(double minLength = 0);
};

class PaintedRow final : public QAbstractButton
{
    Q_OBJECT
public:
    explicit PaintedRow(QWidget *parent = nullptr);
    void setParts(QList<RowPart> parts);
    void setTinted(bool tinted);
    void setPadding(double vertical, double horizontal);
    void setSpacing(double spacing) { m_spacing = spacing; update(); }
    void setOpacity(double opacity) { m_opacity = opacity; update(); }
    bool isTinted() const { return m_tinted; }
    QString plainText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QList<RowPart> m_parts;
    bool m_tinted = false;
    double m_vertical = 8;
    double m_horizontal = 10;
    double m_spacing = 8;
    double m_opacity = 1;
};

// ---------------------------------------------------------------------------
// Distribution bars

struct BarFrame {
    double progress = 1;
    qint64 fromLeaving = 0, toLeaving = 0, fromArriving = 0, toArriving = 0;
    qint64 base = 0;
    qint64 denom = 1;
    QList<BarSegment> segments;
};
// One frame of a bar (AnimatedDistributionBar): track, segments, the
// darkened leaving tail and the green arriving extension.
void paintDistributionBar(QPainter &painter, const QRectF &rect, const BarFrame &frame);

class ProjectionBar final : public QWidget
{
    Q_OBJECT
public:
    explicit ProjectionBar(QWidget *parent = nullptr);
    // A change of the leaving or arriving count animates from the previous
    // target values; the first values are shown at rest.
    void setValues(qint64 base, qint64 leaving, qint64 arriving, qint64 denom, QList<BarSegment> segments,
                   double phase = 0.28);
    const BarFrame &frame() const { return m_frame; }
    QVariantAnimation *animation() const { return m_animation; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    BarFrame m_frame;
    bool m_hasValues = false;
    QVariantAnimation *m_animation;
    quint64 m_startTicket = 0;
};

class CurrentDistributionPanel final : public QWidget
{
    Q_OBJECT
public:
    struct Inputs {
        QList<VolumeDistributionItem> items;
        qint64 total = 0;
        std::optional<QString> libraryPath;
        QSet<Tab1DisplayState> statusFilter;
        bool hideEmptyRows = false;
        qint64 fixedDenom = 0;
    };
    explicit CurrentDistributionPanel(QWidget *parent = nullptr);
    void setInputs(const Inputs &inputs);
    ProjectionBar *bar(const QString &itemId) const { return m_rows.value(itemId).bar; }
    QStringList rowIds() const { return m_order; }
    QString totalText() const;

private:
    struct Row {
        QWidget *icon = nullptr;
        QLabel *name = nullptr;
        ProjectionBar *bar = nullptr;
        QLabel *count = nullptr;
    };
    QLabel *m_title;
    QLabel *m_total;
    QGridLayout *m_grid;
    QHash<QString, Row> m_rows;
    QStringList m_order;
};

// ---------------------------------------------------------------------------
// The mode sections and the destination chooser. Each is rebuilt from the
// model's state by refresh() and calls the model on clicks.

class StatusLegend final : public QWidget
{
    Q_OBJECT
public:
    StatusLegend(AutoRelinkViewModel &model, QWidget *parent = nullptr);
    void refresh();
    PaintedRow *row(Tab1DisplayState state) const { return m_rows.value(int(state)); }
    QAbstractButton *allButton() const { return m_all; }

private:
    void toggle(Tab1DisplayState state);
    AutoRelinkViewModel &m_model;
    QHash<int, PaintedRow *> m_rows;
    QAbstractButton *m_all;
};

class OptionList : public QWidget
{
    Q_OBJECT
public:
    explicit OptionList(QWidget *parent = nullptr);
    QList<PaintedRow *> rows() const { return m_rows; }
    PaintedRow *rowNamed(const QString &key) const { return m_byKey.value(key); }

protected:
    void clearRows();
    PaintedRow *addRow(const QString &key, std::function<void()> onClick);
    void addDivider(double inset = 8);
    void addWidget(QWidget *widget);
    QVBoxLayout *m_layout;

private:
    QList<PaintedRow *> m_rows;
    QHash<QString, PaintedRow *> m_byKey;
    QList<QWidget *> m_extras;
};

class DestinationChooser final : public OptionList
{
    Q_OBJECT
public:
    DestinationChooser(AutoRelinkViewModel &model, LinkStatusModel &linkStatus, QWidget *parent = nullptr);
    void refresh();
    void refreshDistribution();
    CurrentDistributionPanel *distribution() const { return m_distribution; }
    bool showsEmptyState() const { return m_empty; }

private:
    AutoRelinkViewModel &m_model;
    LinkStatusModel &m_linkStatus;
    CurrentDistributionPanel *m_distribution;
    bool m_empty = false;
};

class RecoveryPolicy final : public OptionList
{
    Q_OBJECT
public:
    RecoveryPolicy(AutoRelinkViewModel &model, QWidget *parent = nullptr);
    void refresh();

private:
    AutoRelinkViewModel &m_model;
};

class ExternalizeTarget final : public OptionList
{
    Q_OBJECT
public:
    ExternalizeTarget(AutoRelinkViewModel &model, LinkStatusModel &linkStatus, QWidget *parent = nullptr);
    void refresh();
    // The receipt's three runs, empty without a change.
    QStringList receiptRuns() const { return m_receipt; }

private:
    AutoRelinkViewModel &m_model;
    LinkStatusModel &m_linkStatus;
    QStringList m_receipt;
};

} // namespace rc::managemedia
