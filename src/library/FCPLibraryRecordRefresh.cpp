#include "library/FCPLibraryRecordRefresh.h"

#include "core/Clock.h"
#include "core/Log.h"
#include "core/PathComponents.h"
#include "library/FCPLibraryLinks.h"
#include "model/FileSizeFormat.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/LibraryEventBus.h"

#include <QPointer>
#include <QUuid>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace rc {
namespace {

qint64 renderTotal(const FCPRenderStats &s)
{
    return s.renderFilesBytes + s.transcodedMediaBytes + s.proxyMediaBytes + s.analysisFilesBytes;
}

QString nameWithoutExtension(const QString &path)
{
    const QString last = lastPathComponent(path);
    const qsizetype dot = last.lastIndexOf(u'.');
    return dot > 0 ? last.left(dot) : last;
}

// Until the store has read its file, "no record" may only mean "not read yet";
// acting on that would replace the real record with an empty one. The read
// may end after the store was torn down: then nothing is asked of it.
QCoro::Task<std::optional<StoredLibraryData>> loadedRecord(FCPLibraryStorageManager &store, QString libraryPath)
{
    if (!store.hasLoadedFromDisk()) {
        const QPointer<FCPLibraryStorageManager> alive(&store);
        co_await store.loadAsync();
        if (!alive)
            co_return std::nullopt;
    }
    co_return store.libraryData(libraryPath);
}

FCPLibraryInfo rebuiltInfo(const FCPLibraryInfo &stored)
{
    FCPLibraryInfo info = stored;
    info.id = QUuid::createUuid();
    return info;
}

} // namespace

FCPLibraryRecordRefresh::FCPLibraryRecordRefresh(FCPLibraryStorageManager &store, LibraryEventBus &eventBus,
                                                 Clock &clock, QObject *parent)
    : QObject(parent), m_store(store), m_eventBus(eventBus), m_clock(clock)
{
}

QCoro::Task<> FCPLibraryRecordRefresh::updateStoredRenderStats(FCPRenderStats stats, QString libraryPath)
{
    // The services live at least as long as this, and no longer: once it is
    // gone after the wait, so may they be, and the write-back is dropped.
    const QPointer<FCPLibraryRecordRefresh> self(this);
    FCPLibraryStorageManager &store = m_store;
    LibraryEventBus &bus = m_eventBus;
    Clock &clock = m_clock;
    const qint64 total = renderTotal(stats);
    const QString totalText = formatFileSize(total, NoSizeText::zeroKBAtZero);

    logLine(QStringLiteral("🔍 저장소 업데이트 시작: ") + lastPathComponent(libraryPath));
    logLine(QStringLiteral("   - 실시간 값: ") + totalText + QStringLiteral(" (") + QString::number(total)
            + QStringLiteral(" bytes)"));

    const std::optional<StoredLibraryData> stored = co_await loadedRecord(store, libraryPath);
    if (!self)
        co_return;
    const QDateTime now = clock.now();
    StoredLibraryData record;
    if (stored) {
        logLine(QStringLiteral("   - 기존 저장소 값: ")
                + formatFileSize(renderTotal(stored->info.renderStats), NoSizeText::zeroKBAtZero));
        record = *stored;
        record.info = rebuiltInfo(stored->info);
        record.info.renderStats = stats;
    } else {
        logLine(QStringLiteral("   - 기존 저장소: 없음"));
        logLine(QStringLiteral("⚠️ 저장소 캐시 없음 - 최소 정보로 생성"));
        FCPLibraryInfo info;
        info.id = QUuid::createUuid();
        info.name = nameWithoutExtension(libraryPath);
        info.url = libraryPath;
        info.totalSize = QStringLiteral("0 KB");
        info.totalSizeBytes = 0;
        info.originalMediaSize = QStringLiteral("0 KB");
        info.renderStats = stats;
        info.creationDate = now;
        info.modificationDate = now;
        info.projectCount = 0;
        info.cacheLocation = FCPCacheLocation::inLibrary();
        record.info = info;
        record.libraryModificationDate = now;
        record.validSymlinkCount = 0;
        record.nleType = NLEType::finalCutPro;
    }
    record.version = 9;
    record.storedAt = now;

    store.saveLibraryData(libraryPath, record);
    emit bus.storageUpdated(StorageUpdateEvent{libraryPath, record, StorageUpdateSource::page1Auto});
    if (stored)
        logLine(QStringLiteral("✅ 저장소 업데이트 완료: ") + totalText);
    else
        logLine(QStringLiteral("✅ 최소 저장소 생성 및 renderStats 업데이트: ") + totalText);
}

QCoro::Task<> FCPLibraryRecordRefresh::updateStoredBasicInfo(FCPBasicInfo basic, QString libraryPath)
{
    // As in updateStoredRenderStats: dropped once this is gone.
    const QPointer<FCPLibraryRecordRefresh> self(this);
    FCPLibraryStorageManager &store = m_store;
    Clock &clock = m_clock;

    logLine(QStringLiteral("🔍 저장소 기본 정보 업데이트 시작: ") + lastPathComponent(libraryPath));
    const std::optional<StoredLibraryData> stored = co_await loadedRecord(store, libraryPath);
    if (!self)
        co_return;
    if (!stored) {
        logLine(QStringLiteral("⚠️ 저장소 캐시 없음 - 기본 정보만 업데이트 불가 (전체 분석 필요)"));
        co_return;
    }
    StoredLibraryData record = *stored;
    record.info = rebuiltInfo(stored->info);
    record.info.totalSizeBytes = basic.totalSizeBytes;
    record.info.totalSize = formatFileSize(basic.totalSizeBytes, NoSizeText::zeroKBAtZero);
    record.info.originalMediaSize = formatFileSize(basic.originalMediaSizeBytes, NoSizeText::zeroKBAtZero);
    record.info.modificationDate = basic.modificationDate;
    record.info.projectCount = basic.projectCount;
    record.version = 9;
    if (basic.modificationDate)
        record.libraryModificationDate = *basic.modificationDate;
    record.storedAt = clock.now();

    store.saveLibraryData(libraryPath, record);
    logLine(QStringLiteral("✅ 저장소 기본 정보 업데이트 완료: ")
            + formatFileSize(basic.totalSizeBytes, NoSizeText::zeroKBAtZero));
}

qint64 parseSizeText(const QString &text)
{
    const QStringList parts = text.split(u' ');
    if (parts.size() < 2)
        return 0;
    const QString unit = parts.at(1).toUpper();
    const bool scaled = unit == u"KB" || unit == u"MB" || unit == u"GB" || unit == u"TB";
    const bool byteCount = unit == u"BYTES" || unit == u"BYTE";

    // The text was written in the user's locale and must not be read in it
    // (nor in any other): the formatter's shape decides instead. A scaled
    // figure stays below 1,000 with at most two decimals, so its one
    // separator is the decimal point, whichever character it is; a byte
    // count has no decimals, so every separator in it groups digits.
    QString digits = parts.at(0);
    if (scaled) {
        digits.replace(u',', u'.');
    } else if (byteCount) {
        digits.remove(u',');
        digits.remove(u'.');
        digits.remove(QChar(0x00A0));
        digits.remove(QChar(0x202F));
        digits.remove(u'\'');
    } else {
        digits.remove(u',');
    }

    // strtod follows the process locale, which a Qt application sets from the
    // environment; the number form here is always the C locale's.
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const QByteArray number = digits.toUtf8();
    if (number.isEmpty() || std::isspace(static_cast<unsigned char>(number.at(0))))
        return 0;
    char *end = nullptr;
    const double value = ::strtod_l(number.constData(), &end, cLocale);
    if (end != number.constData() + number.size())
        return 0;

    double multiplier = 1;
    if (unit == u"KB")
        multiplier = 1e3;
    else if (unit == u"MB")
        multiplier = 1e6;
    else if (unit == u"GB")
        multiplier = 1e9;
    else if (unit == u"TB")
        multiplier = 1e12;

    const double bytes = std::trunc(value * multiplier);
    // No size text the system writes comes near these; an absurd one is unreadable.
    if (!std::isfinite(bytes) || bytes >= 9.2e18 || bytes <= -9.2e18)
        return 0;
    return qint64(bytes);
}

} // namespace rc
