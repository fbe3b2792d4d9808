#pragma once

#include "storage/FolderAnalysisStoreTypes.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace rc {

class FolderAnalysisRecordsFile;
class FolderAnalysisTombstones;
struct FolderAnalysisRecords;

// Forgetting stored analyses of folders: one folder, every folder under a
// path, a list of folders, or the whole store with its files. A removal
// before the file was read is applied to what the load reads, and the file
// is written only once it can be written whole.
class FolderAnalysisRemoval
{
public:
    FolderAnalysisRemoval(FolderAnalysisRecords &records, FolderAnalysisRecordsFile &file,
                          FolderAnalysisTombstones &tombstones);

    void removeAnalysis(const QString &folderURL);
    // Records whose folder path `keep` holds on to stay (the folders another
    // registered folder covers); without `keep` every record under the path goes.
    void removeAnalysesUnderPath(const QString &folderPath, const FolderAnalysisKeptPath &keep = {});
    QCoro::Task<> removeAnalysesAsync(QString folderPath, FolderAnalysisKeptPath keep = {});
    QCoro::Task<> removeRecordsAsync(QStringList folderURLs);
    void deleteStorageFiles();

private:
    void removalWrite(bool removedSomething);

    FolderAnalysisRecords &m_records;
    FolderAnalysisRecordsFile &m_file;
    FolderAnalysisTombstones &m_tombstones;
};

} // namespace rc
