#include "ui/LineLimitedLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QTextLayout>

#include <algorithm>

namespace rc {

LineLimitedLabel::LineLimitedLabel(const QString &text, int maxLines, QWidget *parent)
    : QLabel(parent)
    , m_maxLines(std::max(maxLines, 1))
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false); // the lines are broken here, at the width given
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setFullText(text);
}

void LineLimitedLabel::setFullText(const QString &text)
{
    m_fullText = text;
    setToolTip(text);
    relayout();
}

QString LineLimitedLabel::shortened(int width, int *lines) const
{
    width = std::max(width, 1);
    const QFontMetrics metrics(font());
    QTextLayout layout(m_fullText, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList shown;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (shown.size() == m_maxLines - 1) {
            // The last line allowed takes the rest, cut with an ellipsis.
            const QString rest = m_fullText.mid(line.textStart()).simplified();
            shown.append(metrics.elidedText(rest, Qt::ElideRight, width));
            break;
        }
        shown.append(m_fullText.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    *lines = int(shown.size());
    return shown.join(u'\n');
}

void LineLimitedLabel::relayout()
{
    int lines = 0;
    setText(shortened(width(), &lines));
    if (lines != m_shownLines) {
        m_shownLines = lines;
        updateGeometry();
    }
}

int LineLimitedLabel::heightForWidth(int width) const
{
    int lines = 0;
    shortened(width, &lines);
    const QMargins margins = contentsMargins();
    return std::max(lines, 1) * QFontMetrics(font()).lineSpacing() + margins.top() + margins.bottom();
}

QSize LineLimitedLabel::sizeHint() const
{
    const int width = std::max(QLabel::sizeHint().width(), 1);
    return {width, heightForWidth(this->width() > 0 ? this->width() : width)};
}

QSize LineLimitedLabel::minimumSizeHint() const
{
    return {QFontMetrics(font()).horizontalAdvance(QStringLiteral("……")), heightForWidth(std::max(width(), 1))};
}

void LineLimitedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    relayout();
}

void LineLimitedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        relayout();
}

} // namespace rc
