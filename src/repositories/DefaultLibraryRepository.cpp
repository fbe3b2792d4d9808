#include "repositories/DefaultLibraryRepository.h"

#include "library/FCPLibraryAnalyzer.h"
#include "repositories/MainThreadCheck.h"

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace rc {

DefaultLibraryRepository::DefaultLibraryRepository(QObject *parent) : QObject(parent) {}

DefaultLibraryRepository::~DefaultLibraryRepository()
{
    assertOnMainThread("DefaultLibraryRepository");
}

QCoro::Task<std::optional<FCPLibraryAnalysisResult>> DefaultLibraryRepository::analyzeLibrary(QString libraryURL)
{
    // Named before it is awaited (GCC 12 and temporaries in co_await).
    QFuture<std::optional<FCPLibraryAnalysisResult>> analysis =
        QtConcurrent::run([libraryURL] { return FCPLibraryAnalyzer::analyze(libraryURL, false); });
    const std::optional<FCPLibraryAnalysisResult> result = co_await analysis;
    co_return result;
}

} // namespace rc
