#pragma once

#include "model/FCPMediaFile.h"

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QUuid>

namespace rc {

class SymlinkSizeLoader;

// What a media row shows in its size cell.
struct FileSizeDisplayState {
    enum class Kind { known, loaded, loading, unknown };
    Kind kind = Kind::unknown;
    QString text; // known and loaded

    static FileSizeDisplayState known(QString text) { return {Kind::known, std::move(text)}; }
    static FileSizeDisplayState loaded(QString text) { return {Kind::loaded, std::move(text)}; }
    static FileSizeDisplayState loading() { return {Kind::loading, {}}; }
    static FileSizeDisplayState unknown() { return {Kind::unknown, {}}; }

    bool operator==(const FileSizeDisplayState &other) const = default;
};

// The sizes of page 3's links whose size the record does not know, as the
// shared link size loader fills them in. Only the cells of changed ids are
// told (statesChanged carries them), so a size arriving never redraws the
// list. Main thread.
class Page3FileSizeStore : public QObject
{
    Q_OBJECT
public:
    explicit Page3FileSizeStore(SymlinkSizeLoader &loader, QObject *parent = nullptr);
    ~Page3FileSizeStore() override;
    Q_DISABLE_COPY(Page3FileSizeStore)

    // Keeps the links of unknown size among `files`, recomputes their states
    // from the sizes loaded so far and follows the loader's later changes.
    void updateFiles(const QList<FCPMediaFile> &files);

    const QList<FCPMediaFile> &files() const { return m_files; }
    const QHash<QUuid, FileSizeDisplayState> &states() const { return m_states; }
    // Absent ids read as unknown.
    FileSizeDisplayState state(const QUuid &id) const { return m_states.value(id); }

signals:
    void statesChanged(const QList<QUuid> &changedIds);

private:
    void recompute();

    SymlinkSizeLoader &m_loader;
    QList<FCPMediaFile> m_files;
    QHash<QUuid, FileSizeDisplayState> m_states;
    QMetaObject::Connection m_subscription;
};

} // namespace rc
