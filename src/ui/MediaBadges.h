#pragma once

#include "model/MediaKind.h"
#include "ui/ScaledFont.h"

#include <QAbstractButton>
#include <QWidget>

class QPainter;

namespace rc {

// A label and a value on one line in the caption style: the label in the
// secondary colour at the left, the value in medium weight at the right.
void paintInfoRow(QPainter &painter, const QRectF &rect, const QString &label, const QString &value, double scale);

class InfoRow : public QWidget
{
    Q_OBJECT

public:
    InfoRow(QString label, QString value, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString m_label;
    QString m_value;
};

// The filter tag of a media kind: its symbol and count, solid in the kind's
// colour when selected (white content, no border), else a 15 % tint with a
// 40 % border and the symbol in the kind's colour. Radius 3, not scaled.
QSizeF filterButtonSize(int count, double scale);
void paintFilterButton(QPainter &painter, const QRectF &rect, MediaKind kind, int count, bool selected, double scale);

class MediaTypeFilterButton : public QAbstractButton
{
    Q_OBJECT

public:
    MediaTypeFilterButton(MediaKind kind, int count, bool selected, QWidget *parent = nullptr);
    void setCount(int count);
    void setSelected(bool selected);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    MediaKind m_kind;
    int m_count;
    bool m_selected;
};

// The video, audio and image counts that are at least 1, each its symbol and
// number in its kind's colour (white at 0.8 when selected).
QSizeF countBadgeSize(int video, int audio, int image, TextStyle style, double spacing, double scale);
void paintCountBadge(QPainter &painter, const QRectF &rect, int video, int audio, int image, bool selected,
                     TextStyle style, double spacing, double scale);

class MediaCountBadge : public QWidget
{
    Q_OBJECT

public:
    MediaCountBadge(int video, int audio, int image, bool selected, TextStyle style, double spacing,
                    QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    int m_counts[3];
    bool m_selected;
    TextStyle m_style;
    double m_spacing;
};

} // namespace rc
