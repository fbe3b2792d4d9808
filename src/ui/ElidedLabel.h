#pragma once

#include <QLabel>

namespace rc {

// A one-line label that shortens its text in the middle to the width it is
// given (and again when its font changes with the text size), keeping both
// ends of a path or file name readable; the whole text stays in the tool tip.
class ElidedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ElidedLabel(const QString &text = {}, QWidget *parent = nullptr);
    void setFullText(const QString &text);
    const QString &fullText() const { return m_fullText; }
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void elide();
    QString m_fullText;
};

} // namespace rc
