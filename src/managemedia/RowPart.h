#pragma once

#include "managemedia/ManageMediaPainting.h"
#include "relink/AutoRelinkViewState.h"

#include <QColor>
#include <QString>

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

} // namespace rc::managemedia
