#pragma once

#include <QLabel>

namespace rc {

// A label that wraps its text at word boundaries over at most `maxLines`
// lines of the width it is given, and ends the last line with an ellipsis
// when the text goes on; the whole text stays in the tool tip. Plain text.
class LineLimitedLabel : public QLabel
{
    Q_OBJECT
public:
    LineLimitedLabel(const QString &text, int maxLines, QWidget *parent = nullptr);
    void setFullText(const QString &text);
    const QString &fullText() const { return m_fullText; }
    // The lines drawn at the width the label has now.
    int shownLineCount() const { return m_shownLines; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The text as drawn at `width`, and how many lines it takes.
    QString shortened(int width, int *lines) const;
    void relayout();

    QString m_fullText;
    int m_maxLines;
    int m_shownLines = 0;
};

} // namespace rc
