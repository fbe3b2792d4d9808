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

} // namespace rc
