#pragma once

#include "managemedia/RowPart.h"

#include <QAbstractButton>
#include <QList>

namespace rc::managemedia {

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

} // namespace rc::managemedia
