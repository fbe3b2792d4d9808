#pragma once

#include "model/MediaFile.h"
#include "model/UsageColor.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

namespace rc {

class FileUsageService;

// The usage state page 2's rows are marked with: the usage colours and
// cache version the views draw, and the used and reusable marks of folders
// and files, remembered for one cache version (the first reader that sees a
// newer one empties them). A QObject of the GUI thread.
class Page2UsageMarks : public QObject
{
    Q_OBJECT
public:
    // What apply() found.
    enum class Applied {
        unchanged,
        // The colours were published under the version the rows were built
        // with: the folders' marks were read again, the rows' are stale.
        recoloured,
        newVersion,
    };

    explicit Page2UsageMarks(FileUsageService &usage, QObject *parent = nullptr);
    Q_DISABLE_COPY(Page2UsageMarks)

    // ---- published ----
    qint64 cacheVersion() const { return m_cacheVersion; }
    const QHash<QString, UsageColor> &folderColors() const { return m_folderColors; }
    const QHash<QString, UsageColor> &fileColors() const { return m_fileColors; }

    // The usage service's version and colours, when they moved.
    Applied apply();
    // The bus's notices: a new cache version; the folders' colours (true: a
    // library uses the folder), which leave the folders' marks stale.
    void setCacheVersion(qint64 version);
    void setFolderColors(const QHash<QString, bool> &colors);
    // The colours may be published under the cache version the rows were
    // built with (the folder query answers before they are computed): the
    // folders' marks are then stale all the same.
    void markColoursStale() { m_folderColoursStale = true; }

    // ---- the rows' marks ----
    // Empties the marks when the cache version moved since they were read.
    void refreshIfNeeded();
    // The version the marks are read for, -1 while the usage keys are not
    // built (marks read then are asked again next time).
    qint64 markedVersion() const;
    bool isSubfolderUsed(const QString &url);
    // One mark per file, in order: bit 0 used, bit 1 reusable. A folder's
    // files are asked in one question, once per version and file list.
    QList<quint8> fileMarks(const QString &containingURL, const QList<MediaFile> &files);
    void forgetFileMarks() { m_fileMarksCache.clear(); }

signals:
    void cacheVersionChanged();
    void folderColorsChanged();
    void fileColorsChanged();

private:
    FileUsageService &m_usage;
    qint64 m_cacheVersion = 0;
    QHash<QString, UsageColor> m_folderColors;
    QHash<QString, UsageColor> m_fileColors;
    bool m_folderColoursStale = false; // colours published since the rows were built
    QHash<QString, bool> m_usedFolderCache;
    QSet<QString> m_reusableFolderSetCache;
    qint64 m_usageCacheVersion = -1;
    // The file marks of one folder's sorted files, in their order, for the
    // usage version and the very list they were read for: a rebuild then
    // asks one lookup per folder instead of two per file.
    struct FolderFileMarks {
        qint64 usageVersion = -1;
        QList<MediaFile> files; // shares the sorted list it was made for
        QList<quint8> marks;
    };
    QHash<QString, FolderFileMarks> m_fileMarksCache;
};

} // namespace rc
