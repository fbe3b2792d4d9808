#pragma once

#include "pages/libraries/views/Page1FileActions.h"
#include "pages/libraries/views/RenderCardController.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace rc {

class FCPLibraryWatcher;
class SymbolButton;

// One row of the card: a cache type's name, help, size and bytes.
struct CacheItemData {
    CacheType type;
    QString label;
    QString sublabel;
    QString size;
    qint64 bytes = 0;
    bool isHighlighted = false;
};

// The card's rows of one group as it builds them.
QList<CacheItemData> cacheItemsOf(CacheGroup group, const FCPRenderStats &stats, const QSet<CacheType> &highlighted);
// "0 KB" for 0, else the file size text.
QString cacheSizeText(qint64 bytes);

class CacheItemRow : public QWidget
{
    Q_OBJECT
public:
    explicit CacheItemRow(QWidget *parent = nullptr);
    void setItem(const CacheItemData &item);
    SymbolButton *deleteButton() const { return m_delete; }
    QLabel *sizeLabel() const { return m_size; }

signals:
    void deleteRequested();

private:
    QLabel *m_label;
    QLabel *m_size;
    SymbolButton *m_delete;
};

class CacheGroupSection : public QWidget
{
    Q_OBJECT
public:
    CacheGroupSection(CacheGroup group, Page1FileActions files, QWidget *parent = nullptr);
    void setContent(qint64 totalBytes, const QList<CacheItemData> &items, std::optional<QString> locationPath);
    CacheItemRow *row(int index) const { return m_rows.value(index); }
    SymbolButton *deleteButton() const { return m_delete; }
    SymbolButton *folderButton() const { return m_folder; }

signals:
    void deleteGroupRequested();
    void deleteItemRequested(rc::CacheType type);

private:
    CacheGroup m_group;
    Page1FileActions m_files;
    std::optional<QString> m_location;
    QLabel *m_total;
    SymbolButton *m_folder;
    SymbolButton *m_delete;
    QList<CacheItemRow *> m_rows;
    QList<CacheType> m_types;
};

// The render and cache card of the information panel: the total, the two
// groups and their rows, the confirmations and the deletion. While shown it
// keeps the shared watcher on its library.
class RenderStatsCard : public QWidget
{
    Q_OBJECT
public:
    struct Services {
        FCPLibraryWatcher *watcher = nullptr;
        RenderCardController::DeleteCache deleteCache;
        // Asks before deleting: title, message, destructive label.
        std::function<bool(const QString &, const QString &, const QString &)> confirm;
        // Tells the user about a failed deletion.
        std::function<void(const QString &title, const QString &message)> alert;
        // The group folders; read on a worker.
        std::function<std::pair<std::optional<QString>, std::optional<QString>>(const QString &library)> locations;
        Page1FileActions files;
    };

    RenderStatsCard(Clock &clock, Services services, QWidget *parent = nullptr);
    ~RenderStatsCard() override;

    void setLibrary(std::optional<QString> libraryPath, FCPRenderStats stored);
    void setOnCacheDeleted(std::function<void()> callback) { m_onCacheDeleted = std::move(callback); }

    RenderCardController &controller() { return m_controller; }
    QLabel *totalLabel() const { return m_total; }
    SymbolButton *deleteAllButton() const { return m_deleteAll; }
    CacheGroupSection *groupSection(CacheGroup group) const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void presentConfirmation();
    void syncWatch();
    void remeasureWatchedLibrary();

    Services m_services;
    RenderCardController m_controller;
    std::function<void()> m_onCacheDeleted;
    QLabel *m_total;
    SymbolButton *m_deleteAll;
    CacheGroupSection *m_render;
    CacheGroupSection *m_converted;
    std::optional<QString> m_renderLocation;
    std::optional<QString> m_convertedLocation;
    quint64 m_locationRevision = 0;
    bool m_presenting = false;
};

} // namespace rc
