#pragma once

#include "managemedia/CandidateText.h"
#include "relink/AutoRelinkViewState.h"

#include <QList>

namespace rc::managemedia {

struct BrokenRowText {
    QString pathLine;
    QString sizeText; // empty: unknown
    QString modDateText;
    QString durationText;
    QList<CandidateText> candidates;
};
BrokenRowText makeBrokenRowText(const RelinkEntry &entry);

} // namespace rc::managemedia
