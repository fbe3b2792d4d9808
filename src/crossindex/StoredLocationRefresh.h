#pragma once

#include <QObject>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace rc {

class FCPLibraryStorageManager;

// Keeps the known file locations stored with each library record in step
// with what the duplicate tracker says now.
class StoredLocationRefresh : public QObject
{
public:
    explicit StoredLocationRefresh(FCPLibraryStorageManager &libraryStore);
    Q_DISABLE_COPY(StoredLocationRefresh)

    // Asks the tracker again where each file of these libraries lives and
    // stores the answers that differ. One library at a time.
    QCoro::Task<> refresh(QStringList libraryPaths);

private:
    FCPLibraryStorageManager &m_libraryStore;
};

} // namespace rc
