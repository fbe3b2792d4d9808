#pragma once

#include <QString>

class QWidget;

namespace rc {

// A symbol over a caption, centred, in gray: what a preview shows where it
// has nothing to play ("select a file", "cannot be played"). Both follow the
// text size chosen after the page was made. The caption is the page's last
// QLabel.
QWidget *previewPlaceholder(QWidget *parent, const QString &symbol, double points, const QString &textKey);

} // namespace rc
