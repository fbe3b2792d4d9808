#pragma once

#include "core/CancellationToken.h"
#include "model/FCPMediaFile.h"
#include "model/MediaMetadata.h"
#include "preview/PreviewServices.h"

#include <QWidget>

#include <optional>
#include <utility>

class QScrollArea;
class QVBoxLayout;

namespace rc {

// A titled section of label and value rows.
class MetadataSectionView final : public QWidget
{
    Q_OBJECT

public:
    MetadataSectionView(const QString &title, QWidget *parent = nullptr);
    void addRow(const QString &label, const QString &value);
    void addWidget(QWidget *widget);
    QString title() const { return m_title; }
    // Labels and values in order, for tests.
    QList<std::pair<QString, QString>> rows() const { return m_rows; }

private:
    QString m_title;
    QVBoxLayout *m_column;
    QList<std::pair<QString, QString>> m_rows;
};

// One section's title and rows: what the builders below produce and the
// panel turns into views.
struct MetadataSection {
    QString title;
    QList<std::pair<QString, QString>> rows;
    // The capture section's location block: coordinates, and the place name
    // under them once it is known.
    std::optional<QString> coordinates;
    std::optional<QString> placeName;
};
QList<MetadataSection> videoSections(const VideoMetadata &video, const std::optional<QString> &placeName);
QList<MetadataSection> imageSections(const ImageMetadata &image, const std::optional<QString> &placeName);
MetadataSection audioSection(const AudioMetadata &audio);
QList<MetadataSection> metadataSections(const MediaMetadata &metadata, const std::optional<QString> &placeName);

// The technical and capture metadata of the file selected on a page, with
// the place name of its capture location. 50 ms after a selection it shows
// the cached record (and checks off the GUI thread that the file still has
// the size and date the record was made from, reading it again when not),
// waits for the preloader when that is reading the same file, or extracts
// the file itself and stores the result with the size and date read from it.
class MediaInfoPanel : public QWidget
{
    Q_OBJECT

public:
    static QString missingFileMessage();

    explicit MediaInfoPanel(PreviewServices services = {}, QWidget *parent = nullptr);
    ~MediaInfoPanel() override;

    // Another URL (or none) starts a new run; the same URL keeps everything.
    void setSelectedFile(const std::optional<FCPMediaFile> &file);
    void setPanelWidth(int width);

    const MediaMetadata &metadata() const { return m_metadata; }
    const std::optional<QString> &locationText() const { return m_locationText; }
    const QList<MetadataSection> &shownSections() const { return m_shown; }
    QString shownMessage() const;
    // How many runs ended their metadata load (for tests waiting on a marker).
    int finishedRuns() const { return m_finishedRuns; }

signals:
    void runFinished();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void startRun();
    void setMetadata(MediaMetadata metadata);
    void rebuild();
    std::optional<std::pair<double, double>> captureCoordinates() const;

    PreviewServices m_services;
    std::optional<FCPMediaFile> m_selectedFile;
    MediaMetadata m_metadata;
    std::optional<QString> m_locationText;
    std::optional<CancellationToken> m_run;
    bool m_appeared = false;
    int m_finishedRuns = 0;
    QList<MetadataSection> m_shown;

    QScrollArea *m_scroll;
    QWidget *m_content = nullptr;
};

} // namespace rc
