#pragma once

#include <QHash>
#include <QList>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace rc::managemedia {
class PaintedRow;
} // namespace rc::managemedia

namespace rc::managemedia {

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

} // namespace rc::managemedia
