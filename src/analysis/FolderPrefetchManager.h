#pragma once

#include "model/FolderAnalysisResult.h"

#include <QHash>
#include <QObject>
#include <QString>

namespace rc {

// The state of a folder prefetch: whether one runs, on which folder, and its
// progress overall and per folder path. Nothing starts a prefetch in this
// program, so the state stays at rest: the registry resets it when a folder
// goes and at a factory reset, and page 2's rows read it. Main thread.
class FolderPrefetchManager : public QObject
{
    Q_OBJECT
public:
    struct Progress {
        qint64 current = 0;
        qint64 total = 0;
        bool operator==(const Progress &) const = default;
    };

    static FolderPrefetchManager &shared();
    explicit FolderPrefetchManager(QObject *parent = nullptr) : QObject(parent) {}

    bool isPrefetching() const { return m_isPrefetching; }
    QString currentFolderName() const { return m_currentFolderName; }
    Progress progress() const { return m_progress; }
    const QHash<QString, Progress> &folderProgress() const { return m_folderProgress; }
    void setFolderProgress(QHash<QString, Progress> progress) { m_folderProgress = std::move(progress); }

    // Back to rest; every published value is set again (observers told).
    void cancel();
    // The combined progress of the folder and every folder below it; 0 when
    // nothing counts.
    double progressForFolder(const QString &folderPath) const;

signals:
    void isPrefetchingChanged();
    void currentFolderNameChanged();
    void progressChanged();

private:
    bool m_isPrefetching = false;
    QString m_currentFolderName;
    Progress m_progress;
    QHash<QString, Progress> m_folderProgress;
};

} // namespace rc
