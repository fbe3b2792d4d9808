#pragma once

#include "pages/libraries/views/CacheGroupSection.h"
#include "pages/libraries/views/RenderCardController.h"
#include "ui/FileManagerRequests.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace rc {

class FCPLibraryWatcher;
class SymbolButton;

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
        RenderCardController::AskToDelete confirm;
        // Tells the user about a failed deletion.
        std::function<void(const QString &title, const QString &message)> alert;
        // The group folders; read on a worker.
        std::function<std::pair<std::optional<QString>, std::optional<QString>>(const QString &library)> locations;
        FileManagerRequests files;
    };

    RenderStatsCard(Clock &clock, Services services, QWidget *parent = nullptr);
    ~RenderStatsCard() override;

    void setLibrary(std::optional<QString> libraryPath, FCPRenderStats stored);
    void setOnCacheDeleted(std::function<void(const QString &libraryPath)> callback)
    {
        m_onCacheDeleted = std::move(callback);
    }

    RenderCardController &controller() { return m_controller; }
    QLabel *totalLabel() const { return m_total; }
    SymbolButton *deleteAllButton() const { return m_deleteAll; }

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
    std::function<void(const QString &libraryPath)> m_onCacheDeleted;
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
