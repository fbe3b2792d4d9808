#pragma once

#include <QString>

namespace rc::managemedia {

struct CandidateText {
    QString fileName;
    QString placeLine;
    QString normalized;
    QString modDateText;
};

} // namespace rc::managemedia
