#pragma once

#include <QFont>
#include <QLabel>
#include <QMargins>

#include <array>

namespace rc {

// A label that wraps its text at word boundaries and measures it once for
// each width it is asked about. Nested box layouts ask a wrapped label's
// height for one width several times per pass (five for the start-up
// screen's step text before the first frame), and QLabel lays the whole
// text out again for every ask.
class WrappedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit WrappedLabel(QWidget *parent = nullptr);

    int heightForWidth(int width) const override;

private:
    // What a height depends on beyond the width; a change forgets them all.
    struct Measured {
        QString text;
        QFont font;
        QMargins margins;
        int margin = 0;
        int indent = 0;
        Qt::Alignment alignment;
        Qt::TextFormat format = Qt::AutoText;
        bool operator==(const Measured &) const = default;
    };
    Measured current() const;

    mutable Measured m_measured;
    // The last widths asked and their heights, the oldest replaced first.
    mutable std::array<std::pair<int, int>, 4> m_heights;
    mutable int m_next = 0;
};

} // namespace rc
