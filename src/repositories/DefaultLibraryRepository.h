#pragma once

#include "library/FCPLibraryAnalysisResult.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace rc {

// Page 1's way to the library analysis. Main thread only; the analysis
// itself runs on the shared pool.
class DefaultLibraryRepository : public QObject
{
    Q_OBJECT
public:
    explicit DefaultLibraryRepository(QObject *parent = nullptr);
    ~DefaultLibraryRepository() override;
    Q_DISABLE_COPY(DefaultLibraryRepository)

};

} // namespace rc
