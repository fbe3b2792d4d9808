#include "preview/MediaInfoPanel.h"

#include "model/DateTimeFormat.h"
#include "model/UiText.h"
#include "ui/UITextSizeScaling.h"
#include "preview/PreviewLayout.h"

#include "core/Clock.h"
#include "core/Localizable.h"
#include "metadata/FileStamp.h"
#include "metadata/MediaMetadataPreloader.h"
#include "metadata/ReverseGeocodingService.h"
#include "preview/PreviewFormatting.h"
#include "storage/GlobalFileMetadataCache.h"
#include "ui/KindColors.h"
#include "ui/ScaledFont.h"
#include "ui/ScaledLayouts.h"
#include "ui/ShellColors.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

namespace rc {

namespace {

// The record the given cache keeps under a standardized path; none without
// a cache, so that a panel given none reads nothing another one stored.
std::optional<StoredFileMetadata> storedRecord(const PreviewServices &services, const QString &path)
{
    if (!services.metadataCache)
        return std::nullopt;
    return GlobalFileMetadataCache::lookupRecord(path);
}

void setTextColour(QLabel *label, const QColor &colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// A value on one line that the panel's width may squeeze: shrunk down to
// `smallest` of its size (the lens name: 0.6; the others keep theirs), then
// cut at the tail, so the panel never scrolls sideways.
class FittedValueLabel final : public QLabel
{
public:
    FittedValueLabel(QString name, QFont font, double smallest, QWidget *parent)
        : QLabel(parent), m_name(std::move(name)), m_font(std::move(font)), m_smallest(smallest)
    {
        setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setMinimumWidth(0);
        fit(width());
    }

    QSize sizeHint() const override
    {
        return QSize(QFontMetrics(m_font).horizontalAdvance(m_name), QFontMetrics(m_font).height());
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        fit(event->size().width());
    }

private:
    void fit(int width)
    {
        QFont font = m_font;
        const double natural = QFontMetricsF(m_font).horizontalAdvance(m_name);
        const double scale = natural > width && natural > 0 ? std::max(m_smallest, width / natural) : 1.0;
        font.setPointSizeF(m_font.pointSizeF() * scale);
        setFont(font);
        setText(QFontMetricsF(font).elidedText(m_name, Qt::ElideRight, width));
    }

    QString m_name;
    QFont m_font;
    double m_smallest;
};

// A label and its value on one line as the kit's InfoRow lays them out, with
// the value a label of its own so that it can be selected and copied.
QWidget *selectableInfoRow(const QString &label, const QString &value, bool shrinksValue, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(qRound(8 * uiFontScaleOf(parent)));
    auto *name = new QLabel(label, row);
    name->setFont(scaledFont(parent, TextStyle::caption));
    setTextColour(name, shellcolors::secondaryText());
    name->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto *shown = new FittedValueLabel(value, scaledFont(parent, TextStyle::caption, QFont::Medium),
                                       shrinksValue ? 0.6 : 1.0, row);
    if (shrinksValue)
        shown->setToolTip(value);
    setTextColour(shown, kindcolors::primaryText());
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    line->addWidget(name);
    line->addWidget(shown, 1);
    return row;
}

QString key(const char *k)
{
    return localized(QString::fromLatin1(k));
}

QString captured(const QDateTime &date)
{
    return formatDateTimeShort(date);
}

MetadataSection captureSection(const std::optional<QDateTime> &date, const std::optional<QString> &make,
                               const std::optional<QString> &model)
{
    MetadataSection s{key("capture_info"), {}, {}, {}};
    if (date)
        s.rows << std::pair(key("captured"), captured(*date));
    if (const auto camera = cameraDescription(make, model))
        s.rows << std::pair(key("camera"), *camera);
    return s;
}

void addLocation(MetadataSection &s, std::optional<double> latitude, std::optional<double> longitude,
                 const std::optional<QString> &placeName)
{
    if (latitude && longitude) {
        s.coordinates = coordinateText(*latitude, *longitude);
        s.placeName = placeName;
    }
}

// Where the panel reads a file: the link's target when it is one.
struct TargetCheck {
    QString target;
    bool exists = false;
    FileStamp stamp;
};

TargetCheck checkTarget(const QString &url, bool isSymlink)
{
    TargetCheck c;
    c.target = isSymlink ? GlobalFileMetadataCache::recordKey(url) : QDir::cleanPath(url);
    const QFileInfo info(c.target);
    c.exists = info.exists();
    if (c.exists)
        c.stamp = FileStamp::of(c.target);
    return c;
}

} // namespace

QList<MetadataSection> videoSections(const VideoMetadata &v, const std::optional<QString> &placeName)
{
    QList<MetadataSection> sections;
    MetadataSection info{key("video_info"), {}, {}, {}};
    info.rows << std::pair(key("resolution"), QStringLiteral("%1 x %2").arg(v.width()).arg(v.height()));
    if (v.frameRate())
        info.rows << std::pair(key("frame_rate"), QString::asprintf("%.2f fps", *v.frameRate()));
    info.rows << std::pair(key("duration"), formatDuration(v.duration()));
    if (v.codec())
        info.rows << std::pair(key("codec"), *v.codec());
    if (v.bitRate())
        info.rows << std::pair(key("bit_rate"), formatBitRate(*v.bitRate()));
    if (v.colorSpace())
        info.rows << std::pair(key("color_space"), *v.colorSpace());
    if (v.bitDepth())
        info.rows << std::pair(key("bit_depth"), QString::number(*v.bitDepth()) + QStringLiteral(" bit"));
    if (v.hdrFormat())
        info.rows << std::pair(key("hdr"), *v.hdrFormat());
    if (v.scanMode())
        info.rows << std::pair(key("scan_mode"), *v.scanMode());
    if (v.startTimecode())
        info.rows << std::pair(key("start_timecode"), *v.startTimecode());
    sections << info;
    if (v.audioChannels() || v.audioSampleRate()) {
        MetadataSection audio{key("audio_info"), {}, {}, {}};
        if (v.audioChannels())
            audio.rows << std::pair(key("channels"), channelDescription(*v.audioChannels()));
        if (v.audioSampleRate())
            audio.rows << std::pair(key("sample_rate"), formatSampleRate(*v.audioSampleRate()));
        if (v.audioCodec())
            audio.rows << std::pair(key("codec"), *v.audioCodec());
        sections << audio;
    }
    if (const auto &c = v.capture()) {
        MetadataSection s = captureSection(c->captureDate(), c->cameraMake(), c->cameraModel());
        if (c->software())
            s.rows << std::pair(key("software"), *c->software());
        addLocation(s, c->gpsLatitude(), c->gpsLongitude(), placeName);
        sections << s;
    }
    return sections;
}

QList<MetadataSection> imageSections(const ImageMetadata &image, const std::optional<QString> &placeName)
{
    QList<MetadataSection> sections;
    MetadataSection info{key("image_info"), {}, {}, {}};
    info.rows << std::pair(key("resolution"), QStringLiteral("%1 x %2").arg(image.width()).arg(image.height()));
    if (image.colorSpace())
        info.rows << std::pair(key("color_space"), *image.colorSpace());
    if (image.bitDepth())
        info.rows << std::pair(key("bit_depth"), QString::number(*image.bitDepth()) + QStringLiteral(" bit"));
    if (image.dpi())
        info.rows << std::pair(QStringLiteral("DPI"), QString::asprintf("%.0f", *image.dpi()));
    info.rows << std::pair(key("alpha_channel"), key(image.hasAlpha() ? "alpha_present" : "alpha_absent"));
    sections << info;
    if (const auto &c = image.capture()) {
        MetadataSection s = captureSection(c->captureDate(), c->cameraMake(), c->cameraModel());
        if (c->lensModel() && !isAppleMake(c->cameraMake()))
            s.rows << std::pair(key("lens"), *c->lensModel());
        if (const auto exposure = exposureSummary(c->isoSpeed(), c->fNumber(), c->exposureTime()))
            s.rows << std::pair(key("exposure"), *exposure);
        addLocation(s, c->gpsLatitude(), c->gpsLongitude(), placeName);
        sections << s;
    }
    return sections;
}

MetadataSection audioSection(const AudioMetadata &a)
{
    MetadataSection s{key("audio_info"), {}, {}, {}};
    s.rows << std::pair(key("duration"), formatDuration(a.duration()));
    s.rows << std::pair(key("sample_rate"), formatSampleRate(a.sampleRate()));
    s.rows << std::pair(key("channels"), channelDescription(a.channels()));
    if (a.bitRate())
        s.rows << std::pair(key("bit_rate"), formatBitRate(*a.bitRate()));
    if (a.codec())
        s.rows << std::pair(key("codec"), *a.codec());
    if (a.bitDepth())
        s.rows << std::pair(key("bit_depth"), QString::number(*a.bitDepth()) + QStringLiteral(" bit"));
    return s;
}

QList<MetadataSection> metadataSections(const MediaMetadata &metadata, const std::optional<QString> &placeName)
{
    if (const VideoMetadata *v = metadata.videoData())
        return videoSections(*v, placeName);
    if (const ImageMetadata *i = metadata.imageData())
        return imageSections(*i, placeName);
    if (const AudioMetadata *a = metadata.audioData())
        return {audioSection(*a)};
    return {};
}

MetadataSectionView::MetadataSectionView(const QString &title, QWidget *parent) : QWidget(parent), m_title(title)
{
    m_column = vstackOn(this, 8);
    m_column->setContentsMargins(0, 0, 0, 0);
    auto *header = new QLabel(title, this);
    header->setFont(scaledFont(this, TextStyle::caption, QFont::DemiBold));
    header->setStyleSheet(QStringLiteral("color: white; background: rgb(38,38,38); border-radius: 2px;"));
    setScaledPadding(header, 8, 6);
    header->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_column->addWidget(header);
}

void MetadataSectionView::addRow(const QString &label, const QString &value)
{
    m_rows << std::pair(label, value);
    m_column->addWidget(selectableInfoRow(label, value, label == localized(QStringLiteral("lens")), this));
}

void MetadataSectionView::addWidget(QWidget *widget)
{
    m_column->addWidget(widget);
}

QString MediaInfoPanel::missingFileMessage()
{
    return QStringLiteral("파일이 유실되었습니다. 해당 폴더를 다시 스캔해주세요");
}

MediaInfoPanel::MediaInfoPanel(PreviewServices services, QWidget *parent)
    : QWidget(parent), m_services(services.resolved())
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setAccessibleName(localized(QStringLiteral("media_information")));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A vertical scroll view: a narrow panel squeezes its values instead.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The panel's grey (white level 0.12) behind the rows.
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: rgb(31,31,31); border-radius: 6px; }"));
    m_scroll->viewport()->setStyleSheet(QStringLiteral("background: rgb(31,31,31);"));
    outer->addWidget(m_scroll);
    rebuild();
}

MediaInfoPanel::~MediaInfoPanel()
{
    if (m_run)
        m_run->cancel();
}

void MediaInfoPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(shape, QColor::fromRgbF(0.12f, 0.12f, 0.12f));
}

void MediaInfoPanel::setPanelWidth(int width)
{
    setFixedWidth(width);
}

void MediaInfoPanel::setSelectedFile(const std::optional<FCPMediaFile> &file)
{
    const std::optional<QString> oldURL = m_selectedFile ? std::optional(m_selectedFile->url) : std::nullopt;
    const std::optional<QString> newURL = file ? std::optional(file->url) : std::nullopt;
    m_selectedFile = file;
    if (oldURL != newURL && m_appeared)
        startRun();
}

void MediaInfoPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_appeared) {
        m_appeared = true;
        startRun();
    }
}

void MediaInfoPanel::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_appeared && !isVisible()) {
        m_appeared = false;
        if (m_run)
            m_run->cancel();
        m_run.reset();
    }
}

void MediaInfoPanel::setMetadata(MediaMetadata metadata)
{
    m_metadata = std::move(metadata);
    rebuild();
}

std::optional<std::pair<double, double>> MediaInfoPanel::captureCoordinates() const
{
    std::optional<double> latitude;
    std::optional<double> longitude;
    if (const VideoMetadata *v = m_metadata.videoData(); v && v->capture()) {
        latitude = v->capture()->gpsLatitude();
        longitude = v->capture()->gpsLongitude();
    } else if (const ImageMetadata *i = m_metadata.imageData(); i && i->capture()) {
        latitude = i->capture()->gpsLatitude();
        longitude = i->capture()->gpsLongitude();
    }
    if (latitude && longitude)
        return std::pair(*latitude, *longitude);
    return std::nullopt;
}

QString MediaInfoPanel::shownMessage() const
{
    const QString *message = m_metadata.errorMessage();
    return message ? *message : QString();
}

void MediaInfoPanel::startRun()
{
    if (m_run)
        m_run->cancel();
    CancellationToken token;
    m_run = token;
    [](QPointer<MediaInfoPanel> self, std::optional<FCPMediaFile> file, CancellationToken token) -> QCoro::Task<> {
        const PreviewServices services = self->m_services;
        self->m_locationText.reset();
        self->rebuild();
        co_await services.clock->sleep(std::chrono::milliseconds(50), token);
        if (!self || token.isCancelled())
            co_return;

        // Extracts, shows and stores the result with the size and date read
        // together from the target; nothing is stored when they cannot be read.
        auto extractAndStore = [](QPointer<MediaInfoPanel> self, FCPMediaFile file, PreviewServices services,
                                  CancellationToken token) -> QCoro::Task<> {
            const MediaMetadata result = co_await services.extract(file);
            if (!self || token.isCancelled())
                co_return;
            const QString url = file.url;
            const bool link = file.isSymlink;
            auto pending1 = QtConcurrent::run([url, link] { return checkTarget(url, link); });
            const TargetCheck check = co_await pending1;
            if (!self || token.isCancelled())
                co_return;
            self->setMetadata(result);
            if (services.metadataCache && check.stamp.sizeBytes && check.stamp.modificationDate
                && result.kind() != MediaMetadata::Case::loading && result.kind() != MediaMetadata::Case::error)
                services.metadataCache->storeMetadata(check.target, *check.stamp.sizeBytes,
                                                      *check.stamp.modificationDate, result);
        };

        // The metadata load.
        if (!file) {
            self->setMetadata(MediaMetadata::none());
        } else {
            const QString key = QDir::cleanPath(file->url);
            bool done = false;
            if (!file->isSymlink) {
                const auto record = storedRecord(services, key);
                if (record && record->metadata) {
                    self->setMetadata(*record->metadata);
                    // Shown at once; then checked off the GUI thread that the
                    // file is still the one the record describes.
                    const QString url = file->url;
                    auto pending2 = QtConcurrent::run([url] { return checkTarget(url, false); });
                    const TargetCheck check = co_await pending2;
                    if (!self || token.isCancelled())
                        co_return;
                    if (check.exists && check.stamp.sizeBytes && check.stamp.modificationDate
                        && !record->matchesFile(*check.stamp.sizeBytes, *check.stamp.modificationDate))
                        co_await extractAndStore(self, *file, services, token);
                    done = true;
                } else if (services.preloaderExtracting(key)) {
                    self->setMetadata(MediaMetadata::loading());
                    for (int attempt = 0;; ++attempt) {
                        co_await services.clock->sleep(std::chrono::milliseconds(100), token);
                        if (!self || token.isCancelled())
                            co_return;
                        if (const auto found = storedRecord(services, key)) {
                            self->setMetadata(found->metadata.value_or(MediaMetadata::none()));
                            break;
                        }
                        if (attempt == 19) {
                            co_await extractAndStore(self, *file, services, token);
                            break;
                        }
                    }
                    done = true;
                }
            }
            if (!done) {
                self->setMetadata(MediaMetadata::loading());
                const QString url = file->url;
                const bool link = file->isSymlink;
                auto pending3 = QtConcurrent::run([url, link] { return checkTarget(url, link); });
                const TargetCheck check = co_await pending3;
                if (!self || token.isCancelled())
                    co_return;
                if (!check.exists) {
                    self->setMetadata(MediaMetadata::error(missingFileMessage()));
                } else {
                    std::optional<StoredFileMetadata> record;
                    if (link)
                        record = storedRecord(services, QDir::cleanPath(check.target));
                    if (record && record->metadata && check.stamp.sizeBytes && check.stamp.modificationDate
                        && record->matchesFile(*check.stamp.sizeBytes, *check.stamp.modificationDate))
                        self->setMetadata(*record->metadata);
                    else
                        co_await extractAndStore(self, *file, services, token);
                }
            }
        }
        if (!self || token.isCancelled())
            co_return;
        ++self->m_finishedRuns;
        emit self->runFinished();

        // The place name, with no system version gate: the offline table
        // answers on every system.
        const auto coordinates = self->captureCoordinates();
        if (!coordinates || !services.geocoder)
            co_return;
        const std::optional<QString> name =
            co_await services.geocoder->placeName(coordinates->first, coordinates->second);
        if (!self || token.isCancelled())
            co_return;
        if (name) {
            self->m_locationText = name;
            self->rebuild();
        }
    }(QPointer<MediaInfoPanel>(this), m_selectedFile, token);
}

void MediaInfoPanel::rebuild()
{
    m_shown = metadataSections(m_metadata, m_locationText);
    auto *content = new QWidget;
    auto *column = vstackOn(content, 16, Qt::AlignLeft | Qt::AlignTop);
    setScaledPadding(content, 12, 12);
    for (const MetadataSection &section : std::as_const(m_shown)) {
        auto *view = new MetadataSectionView(section.title, content);
        for (const auto &[label, value] : section.rows)
            view->addRow(label, value);
        if (section.coordinates) {
            auto *block = new QWidget(view);
            auto *lines = vstackOn(block, 2);
            lines->setContentsMargins(0, 0, 0, 0);
            lines->addWidget(selectableInfoRow(localized(QStringLiteral("location")), *section.coordinates, false, block));
            if (section.placeName) {
                auto *place = new QLabel(*section.placeName, block);
                place->setObjectName(QStringLiteral("infoPlaceName"));
                // A long name ("Neuilly-sur-Seine, Île-de-France Region,
                // France") goes on in the next line rather than off the edge.
                place->setWordWrap(true);
                place->setFont(scaledFont(this, TextStyle::caption2));
                place->setStyleSheet(QStringLiteral("color: rgb(152,152,157);"));
                place->setAlignment(Qt::AlignRight);
                place->setTextInteractionFlags(Qt::TextSelectableByMouse);
                place->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
                lines->addWidget(place);
            }
            view->addWidget(block);
        }
        column->addWidget(view);
    }
    // A vanished file, or one whose metadata cannot be read, says why rather
    // than look like one without metadata.
    if (const QString *message = m_metadata.errorMessage(); message && !message->isEmpty()) {
        const bool missing = *message == missingFileMessage();
        auto *label = new QLabel(missing ? *message
                                         : UiText::format(QStringLiteral("preview_cannot_be_read %@"), {*message}),
                                 content);
        label->setObjectName(QStringLiteral("infoErrorMessage"));
        label->setWordWrap(true);
        label->setFont(scaledFont(this, TextStyle::caption));
        label->setStyleSheet(missing ? QStringLiteral("color: rgb(255,69,58);") : QStringLiteral("color: rgb(152,152,157);"));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        column->addWidget(label);
    }
    column->addStretch(1);
    m_scroll->setWidget(content);
    // Built without a parent: its texts take the panel's text size now.
    refreshTreeFonts(m_scroll);
    m_content = content;
}

} // namespace rc
