#include "appservices/AppPreferences.h"
#include "appservices/AppSettings.h"
#include "appservices/InterfaceLanguage.h"
#include "core/JsonCoding.h"
#include "core/Localizable.h"
#include "platform/EntryIdentity.h"
#include "platform/FirstFrameGate.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"
#include "support/WriteFaultScope.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaProperty>
#include <QProcess>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtTest>

#include <memory>

using namespace rc;
using rc::test::TestEnvironment;

namespace {

// The user-defaults domain as a test leaves it on disk: raw JSON, typed.
void writeDomain(const QByteArray &objectText)
{
    QDir().mkpath(QFileInfo(appSettingsFilePath()).absolutePath());
    QFile file(appSettingsFilePath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(objectText);
}

QJsonObject domainOnDisk()
{
    QFile file(appSettingsFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

std::unique_ptr<UserDefaults> openDomain()
{
    return std::make_unique<UserDefaults>(appSettingsFilePath());
}

QMetaProperty propertyNamed(const QObject &object, const QByteArray &name)
{
    const QMetaObject *meta = object.metaObject();
    return meta->property(meta->indexOfProperty(name.constData()));
}

template<typename T>
QVariant v(T value)
{
    return QVariant::fromValue(value);
}

const std::optional<QString> noPath;

QByteArray bytesOnDisk(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The names beside the domain's file that start with its own.
QStringList filesBesideDomain()
{
    const QFileInfo file(appSettingsFilePath());
    return QDir(file.absolutePath()).entryList({file.fileName() + u'*'}, QDir::Files | QDir::Hidden);
}

// A domain as a user's file grows: every preference and a hundred keys more.
QByteArray aFullDomain()
{
    QJsonObject object{{QStringLiteral("uiTextSize"), QStringLiteral("medium")},
                       {QStringLiteral("playerHeightRatio"), 0.61},
                       {QStringLiteral("askBeforeDeleteMedia"), false}};
    for (int i = 0; i < 100; ++i)
        object.insert(QStringLiteral("window.geometry.%1").arg(i), QStringLiteral("0,0,1280,800 on screen %1").arg(i));
    // In the program's own form, byte for byte: a start that changes nothing
    // leaves the file as it is.
    return *json::sharedJSONEncoder().encodeJson(object);
}

} // namespace

class TestPreferences : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { setLocalizationLanguage(std::nullopt); }

    // One row per stored value as it may be found in the domain: every
    // property's default when its key is absent, the value itself when it is
    // of the right type (which also proves the key's spelling), and the
    // default for the wrong type or an unknown case next to it.
    void aStoredValueReadsAsItselfOrAsTheDefault_data()
    {
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QByteArray>("raw"); // the key's JSON value; empty: no key
        QTest::addColumn<QVariant>("expected");

        const auto boolean = [](const char *name, bool fallback) {
            const QByteArray p(name);
            QTest::addRow("%s absent", name) << p << QByteArray() << v(fallback);
            QTest::addRow("%s stored", name) << p << QByteArray(fallback ? "false" : "true") << v(!fallback);
            QTest::addRow("%s as text", name) << p << QByteArray(fallback ? "\"false\"" : "\"true\"") << v(fallback);
            QTest::addRow("%s as number", name) << p << QByteArray(fallback ? "0" : "1") << v(fallback);
            QTest::addRow("%s null", name) << p << QByteArray("null") << v(fallback);
        };
        boolean("autoLoadLastLibrary", true);
        boolean("analyticsEnabled", true);
        boolean("isPreviewSectionHidden", false);
        boolean("askBeforeMediaChangeApply", true);
        boolean("askBeforeExternalizeOriginal", true);
        boolean("askBeforeFixBrokenApply", true);
        boolean("askBeforeDeleteMedia", true);
        boolean("askBeforeRemoveLibrary", true);
        boolean("askBeforeRemoveMediaFolder", true);

        const auto ratio = [](const char *name, double fallback, double stored) {
            const QByteArray p(name);
            QTest::addRow("%s absent", name) << p << QByteArray() << v(fallback);
            QTest::addRow("%s stored", name) << p << QByteArray::number(stored) << v(stored);
            QTest::addRow("%s as text", name) << p << ('"' + QByteArray::number(stored) + '"') << v(fallback);
            QTest::addRow("%s as Boolean", name) << p << QByteArray("true") << v(fallback);
        };
        ratio("playerHeightRatio", 0.45, 0.3);
        ratio("viewerInfoRatio", 0.78, 0.6);
        ratio("listRatio", 0.5, 0.25);
        ratio("leftPanelRatio", 0.5, 0.35);
        ratio("page1HorizontalRatio", 0.4, 0.2);
        ratio("page2HorizontalRatio", 0.4, 0.21);
        ratio("page3HorizontalRatio", 0.4, 0.22);
        ratio("page3LeftPanelRatio", 0.5, 0.55);
        ratio("mediaManageSidePanelRatio", 0.72, 0.8);
        QTest::newRow("a ratio beyond 1 is kept") << QByteArray("playerHeightRatio") << QByteArray("1.7") << v(1.7);
        QTest::newRow("a negative ratio is kept") << QByteArray("listRatio") << QByteArray("-2") << v(-2.0);
        QTest::newRow("a whole number is a ratio") << QByteArray("listRatio") << QByteArray("1") << v(1.0);

        const auto enumeration = [](const char *name, QVariant fallback, const char *storedRaw, QVariant stored,
                                    const char *neighbour) {
            const QByteArray p(name);
            QTest::addRow("%s absent", name) << p << QByteArray() << fallback;
            QTest::addRow("%s stored", name) << p << ('"' + QByteArray(storedRaw) + '"') << stored;
            QTest::addRow("%s %s", name, neighbour) << p << ('"' + QByteArray(neighbour) + '"') << fallback;
            QTest::addRow("%s as number", name) << p << QByteArray("1") << fallback;
        };
        enumeration("nasDeletePolicy", v(NASDeletePolicy::askEachTime), "neverDelete", v(NASDeletePolicy::neverDelete),
                    "NeverDelete");
        enumeration("appLanguage", v(AppLanguage::system), "ko", v(AppLanguage::korean), "korean");
        enumeration("uiTextSize", v(UITextSize::small), "large", v(UITextSize::large), "huge");
        enumeration("librarySortField", v(LibrarySortField::name), "creationDate", v(LibrarySortField::creationDate),
                    "creationdate");
        enumeration("librarySortDirection", v(LibrarySortDirection::ascending), "descending",
                    v(LibrarySortDirection::descending), "Descending");
        enumeration("mediaFolderSortField", v(LibrarySortField::name), "modificationDate",
                    v(LibrarySortField::modificationDate), "date");
        enumeration("mediaFolderSortDirection", v(LibrarySortDirection::ascending), "descending",
                    v(LibrarySortDirection::descending), "desc");
        enumeration("mediaFileSortField", v(LibrarySortField::name), "creationDate", v(LibrarySortField::creationDate),
                    "Name");
        enumeration("mediaFileSortDirection", v(LibrarySortDirection::ascending), "descending",
                    v(LibrarySortDirection::descending), " descending");
        QTest::newRow("appLanguage en") << QByteArray("appLanguage") << QByteArray("\"en\"") << v(AppLanguage::english);
        QTest::newRow("uiTextSize medium") << QByteArray("uiTextSize") << QByteArray("\"medium\"") << v(UITextSize::medium);

        QTest::newRow("lastLibraryPath absent") << QByteArray("lastLibraryPath") << QByteArray() << v(noPath);
        QTest::newRow("lastLibraryPath stored")
            << QByteArray("lastLibraryPath") << QByteArray("\"/Volumes/Media/A.fcpbundle\"")
            << v(std::optional<QString>(QStringLiteral("/Volumes/Media/A.fcpbundle")));
        QTest::newRow("lastLibraryPath as number") << QByteArray("lastLibraryPath") << QByteArray("5") << v(noPath);
        QTest::newRow("lastLibraryPath as list")
            << QByteArray("lastLibraryPath") << QByteArray("[\"/a\"]") << v(noPath);

        QTest::newRow("page3DestinationMode is never read")
            << QByteArray("page3DestinationMode") << QByteArray("\"transfer\"") << v(DestinationPanelMode::none);
    }

    void aStoredValueReadsAsItselfOrAsTheDefault()
    {
        QFETCH(QByteArray, property);
        QFETCH(QByteArray, raw);
        QFETCH(QVariant, expected);
        TestEnvironment env;
        writeDomain(raw.isEmpty() ? QByteArray("{}") : "{\"" + property + "\":" + raw + "}");
        auto settings = openDomain();
        AppPreferences preferences(*settings);
        const QMetaProperty meta = propertyNamed(preferences, property);
        QVERIFY(meta.isValid());
        QCOMPARE(meta.read(&preferences), expected);
    }

    void aFirstStartHasNoInterfaceLanguageList()
    {
        TestEnvironment env;
        auto settings = openDomain();
        AppPreferences preferences(*settings);
        QVERIFY(AppPreferences::metadataPreloadEnabled);
        QVERIFY(!domainOnDisk().contains(QStringLiteral("AppleLanguages")));
    }

    void anUnreadableDomainGivesTheDefaults()
    {
        TestEnvironment env;
        writeDomain("{\"uiTextSize\": \"large\",");
        auto settings = openDomain();
        AppPreferences preferences(*settings);
        QCOMPARE(preferences.uiTextSize(), UITextSize::small);
        QCOMPARE(preferences.playerHeightRatio(), 0.45);
    }

    // A disk that fills up or a file-size limit during the write: the file
    // stays as it was, byte for byte, the failure is logged with the
    // system's reason, and the change reaches the disk once there is room.
    void aRefusedWriteKeepsTheFileAndIsLogged_data()
    {
        QTest::addColumn<test::Fault>("fault");
        QTest::addColumn<QString>("room"); // what the disk takes of the new text
        QTest::addColumn<bool>("refused");
        QTest::newRow("disk full after half the file") << test::Fault::diskFull << "half" << true;
        QTest::newRow("disk full from the first byte") << test::Fault::diskFull << "nothing" << true;
        QTest::newRow("disk full one byte short") << test::Fault::diskFull << "one byte short" << true;
        QTest::newRow("disk with just enough room") << test::Fault::diskFull << "all of it" << false;
        QTest::newRow("file-size limit") << test::Fault::fileSizeLimit << "half" << true;
        QTest::newRow("file-size limit one byte short") << test::Fault::fileSizeLimit << "one byte short" << true;
    }

    void aRefusedWriteKeepsTheFileAndIsLogged()
    {
        QFETCH(test::Fault, fault);
        QFETCH(QString, room);
        QFETCH(bool, refused);
        TestEnvironment env;
        writeDomain(aFullDomain());
        auto settings = openDomain();
        AppPreferences preferences(*settings);
        QCOMPARE(preferences.uiTextSize(), UITextSize::medium);
        QVERIFY(settings->sync());
        const QByteArray before = bytesOnDisk(appSettingsFilePath());
        // "medium" becomes "large": the new text is one byte shorter.
        const qint64 newSize = before.size() - 1;
        const qint64 bytes = room == QLatin1String("half") ? newSize / 2
                             : room == QLatin1String("nothing") ? 0
                             : room == QLatin1String("one byte short") ? newSize - 1
                                                                         : newSize;
        test::LogCapture log;
        {
            test::FaultScope scope(fault, bytes);
            preferences.setUiTextSize(UITextSize::large);
            QCOMPARE(settings->sync(), !refused);
            QCOMPARE(log.linesContaining(QStringLiteral("설정 저장 실패")).size(), refused ? 1 : 0);
            if (refused)
                QVERIFY2(log.lines().join(u'\n').contains(scope.reason()), qPrintable(log.lines().join(u'\n')));
        }
        QCOMPARE(filesBesideDomain(), QStringList{QFileInfo(appSettingsFilePath()).fileName()});
        if (refused)
            QCOMPARE(bytesOnDisk(appSettingsFilePath()), before);

        // With room again, what was set is written with the rest.
        QVERIFY(settings->sync());
        const QJsonObject disk = domainOnDisk();
        QCOMPARE(disk.value(QStringLiteral("uiTextSize")), QJsonValue(QStringLiteral("large")));
        QCOMPARE(qint64(bytesOnDisk(appSettingsFilePath()).size()), newSize);
        QCOMPARE(disk.size(), QJsonDocument::fromJson(before).object().size());
    }

    // A file that cannot be read is never written over: before the first
    // write it is kept beside itself, byte for byte. A file that reads (also
    // an empty one) is replaced as usual.
    void anUnreadableFileIsKeptAsideBeforeTheFirstWrite_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("keptAside");
        QTest::newRow("cut short") << QByteArray("{\"uiTextSize\": \"large\",") << true;
        QTest::newRow("a list, not an object") << QByteArray("[\"large\"]") << true;
        QTest::newRow("not text") << QByteArray("\x00\x01\xff{}", 5) << true;
        QTest::newRow("a readable file") << QByteArray("{\"uiTextSize\": \"large\"}") << false;
        QTest::newRow("an empty file") << QByteArray() << false;
        QTest::newRow("only white space") << QByteArray(" \n") << false;
    }

    void anUnreadableFileIsKeptAsideBeforeTheFirstWrite()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, keptAside);
        TestEnvironment env;
        writeDomain(content);
        auto settings = openDomain();
        QCOMPARE(filesBesideDomain().size(), 1); // reading alone moves nothing
        AppPreferences preferences(*settings);

        preferences.setAskBeforeDeleteMedia(false);
        QVERIFY(settings->sync());

        const QString name = QFileInfo(appSettingsFilePath()).fileName();
        const QStringList beside = filesBesideDomain();
        QCOMPARE(beside.size(), keptAside ? 2 : 1);
        QCOMPARE(domainOnDisk().value(QStringLiteral("askBeforeDeleteMedia")), QJsonValue(false));
        if (keptAside) {
            const QStringList kept = beside.filter(name + QStringLiteral(".unreadable-"));
            QCOMPARE(kept.size(), 1);
            QCOMPARE(bytesOnDisk(QFileInfo(appSettingsFilePath()).absolutePath() + u'/' + kept.first()), content);
        }
        // Kept once: the next write replaces the new file only.
        preferences.setAskBeforeDeleteMedia(true);
        QVERIFY(settings->sync());
        QCOMPARE(filesBesideDomain().size(), keptAside ? 2 : 1);
    }

    // What a write killed before its commit left beside the domain goes when
    // the domain is next opened, on a worker and not before the main
    // window's first frame; the configuration folder's other files, also
    // those of another program named the same way, stay.
    void theLeftoversOfAKilledWriteGoAtTheNextStart_data()
    {
        QTest::addColumn<bool>("firstFrameHeld");
        QTest::newRow("no window held back") << false;
        QTest::newRow("after the first frame") << true;
    }

    void theLeftoversOfAKilledWriteGoAtTheNextStart()
    {
        QFETCH(bool, firstFrameHeld);
        TestEnvironment env;
        QProcess ended;
        ended.start(QStringLiteral("true"), {});
        QVERIFY(ended.waitForStarted());
        const QString dead = QString::number(ended.processId());
        QVERIFY(ended.waitForFinished());
        writeDomain("{\"uiTextSize\": \"large\"}");
        const QString folder = QFileInfo(appSettingsFilePath()).absolutePath();
        const QString name = QFileInfo(appSettingsFilePath()).fileName();
        const QString leftover = folder + u'/' + name + QStringLiteral(".tmp-") + dead + QStringLiteral("-0");
        const QString another = folder + QStringLiteral("/other.conf.tmp-") + dead + QStringLiteral("-0");
        TestEnvironment::writeFile(leftover, 16);
        TestEnvironment::writeFile(another, 16);

        if (firstFrameHeld)
            platform::FirstFrameGate::hold();
        auto settings = openDomain();
        AppPreferences preferences(*settings);
        QCOMPARE(preferences.uiTextSize(), UITextSize::large);
        if (firstFrameHeld) {
            // Nothing has listed the folder yet: the sweep waits for the gate.
            QThreadPool::globalInstance()->waitForDone();
            QVERIFY(QFileInfo::exists(leftover));
            platform::FirstFrameGate::open();
        }
        QTRY_VERIFY(!QFileInfo::exists(leftover));
        QThreadPool::globalInstance()->waitForDone();
        QVERIFY(QFileInfo::exists(another));
    }

    // Every assignment writes its key in its own type, also when the value is
    // the one already held, and announces it.
    void everyAssignmentWritesItsKeyTyped_data()
    {
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QJsonValue>("onDisk");
        QTest::newRow("Boolean, the value held") << QByteArray("autoLoadLastLibrary") << v(true) << QJsonValue(true);
        QTest::newRow("Boolean, changed") << QByteArray("askBeforeRemoveLibrary") << v(false) << QJsonValue(false);
        QTest::newRow("hidden preview") << QByteArray("isPreviewSectionHidden") << v(true) << QJsonValue(true);
        QTest::newRow("ratio, the value held") << QByteArray("page3HorizontalRatio") << v(0.4) << QJsonValue(0.4);
        QTest::newRow("ratio, changed") << QByteArray("mediaManageSidePanelRatio") << v(0.61) << QJsonValue(0.61);
        QTest::newRow("enumeration as raw text")
            << QByteArray("nasDeletePolicy") << v(NASDeletePolicy::autoPermanent) << QJsonValue("autoPermanent");
        QTest::newRow("sort direction")
            << QByteArray("mediaFileSortDirection") << v(LibrarySortDirection::descending) << QJsonValue("descending");
        QTest::newRow("text size") << QByteArray("uiTextSize") << v(UITextSize::medium) << QJsonValue("medium");
        QTest::newRow("last library")
            << QByteArray("lastLibraryPath") << v(std::optional<QString>(QStringLiteral("/Volumes/M/B.fcpbundle")))
            << QJsonValue("/Volumes/M/B.fcpbundle");
    }

    void everyAssignmentWritesItsKeyTyped()
    {
        QFETCH(QByteArray, property);
        QFETCH(QVariant, value);
        QFETCH(QJsonValue, onDisk);
        TestEnvironment env;
        auto settings = openDomain();
        AppPreferences preferences(*settings);
        const QMetaProperty meta = propertyNamed(preferences, property);
        QSignalSpy announced(&preferences, meta.notifySignal());

        QVERIFY(meta.write(&preferences, value));
        settings->sync();

        QCOMPARE(announced.count(), 1);
        QCOMPARE(domainOnDisk().value(QString::fromLatin1(property)), onDisk);
        QCOMPARE(meta.read(&preferences), value);
        // A later start reads the same value back.
        auto reopened = std::make_unique<UserDefaults>(appSettingsFilePath());
        AppPreferences again(*reopened);
        QCOMPARE(meta.read(&again), value);
    }

    void noLastLibraryRemovesItsKey()
    {
        TestEnvironment env;
        auto settings = openDomain();
        AppPreferences preferences(*settings);
        preferences.setLastLibraryPath(QStringLiteral("/Volumes/M/A.fcpbundle"));
        settings->sync();
        QVERIFY(domainOnDisk().contains(QStringLiteral("lastLibraryPath")));
        preferences.setLastLibraryPath(std::nullopt);
        settings->sync();
        QVERIFY(!domainOnDisk().contains(QStringLiteral("lastLibraryPath")));
        QCOMPARE(preferences.lastLibraryPath(), noPath);
    }

    void theDestinationModeLivesInMemoryOnly()
    {
        TestEnvironment env;
        auto settings = openDomain();
        {
            AppPreferences preferences(*settings);
            QSignalSpy announced(&preferences, &AppPreferences::page3DestinationModeChanged);
            preferences.setPage3DestinationMode(DestinationPanelMode::transfer);
            QCOMPARE(announced.count(), 1);
            QCOMPARE(preferences.page3DestinationMode(), DestinationPanelMode::transfer);
        }
        settings->sync();
        QVERIFY(!domainOnDisk().contains(QStringLiteral("page3DestinationMode")));
        AppPreferences later(*settings);
        QCOMPARE(later.page3DestinationMode(), DestinationPanelMode::none);
    }

    // The language goes to disk at once (no sync by the test): it must be
    // there for the next start even if this run ends abruptly.
    void aLanguageChangeRewritesTheLanguageListAtOnce()
    {
        TestEnvironment env;
        auto settings = openDomain();
        AppPreferences preferences(*settings);

        preferences.setAppLanguage(AppLanguage::korean);
        QJsonObject disk = domainOnDisk();
        QCOMPARE(disk.value(QStringLiteral("appLanguage")), QJsonValue("ko"));
        QCOMPARE(disk.value(QStringLiteral("AppleLanguages")), QJsonValue(QJsonArray{"ko"}));

        preferences.setAppLanguage(AppLanguage::english);
        QCOMPARE(domainOnDisk().value(QStringLiteral("AppleLanguages")), QJsonValue(QJsonArray{"en"}));

        preferences.setAppLanguage(AppLanguage::system);
        disk = domainOnDisk();
        QCOMPARE(disk.value(QStringLiteral("appLanguage")), QJsonValue("system"));
        QVERIFY(!disk.contains(QStringLiteral("AppleLanguages")));
    }

    void eachStartAppliesTheLanguageAgain_data()
    {
        QTest::addColumn<QByteArray>("domain");
        QTest::addColumn<QJsonValue>("languagesAfter"); // undefined: no key
        QTest::newRow("a hand-edited list is set back")
            << QByteArray(R"({"appLanguage":"en","AppleLanguages":["ko"]})") << QJsonValue(QJsonArray{"en"});
        QTest::newRow("a missing list is written")
            << QByteArray(R"({"appLanguage":"ko"})") << QJsonValue(QJsonArray{"ko"});
        QTest::newRow("system removes a leftover list")
            << QByteArray(R"({"appLanguage":"system","AppleLanguages":["ko"]})") << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("an unknown language is system")
            << QByteArray(R"({"appLanguage":"fr","AppleLanguages":["en"]})") << QJsonValue(QJsonValue::Undefined);
    }

    void eachStartAppliesTheLanguageAgain()
    {
        QFETCH(QByteArray, domain);
        QFETCH(QJsonValue, languagesAfter);
        TestEnvironment env;
        writeDomain(domain);
        auto settings = openDomain();
        AppPreferences preferences(*settings);
        QCOMPARE(domainOnDisk().value(QStringLiteral("AppleLanguages")), languagesAfter);
    }

    // A start whose language list is already the one it would write leaves
    // the file as it is, not even renamed over: the start wrote it and synced
    // it and its folder on the GUI thread before the window was drawn.
    void aStartThatChangesNothingLeavesTheFile_data()
    {
        QTest::addColumn<QByteArray>("domain"); // empty: no file
        QTest::newRow("English with its list") << QByteArray(R"({"appLanguage":"en","AppleLanguages":["en"]})");
        QTest::newRow("Korean with its list") << QByteArray(R"({"appLanguage":"ko","AppleLanguages":["ko"]})");
        QTest::newRow("system without a list") << QByteArray(R"({"appLanguage":"system","uiTextSize":"large"})");
        QTest::newRow("a first start") << QByteArray();
    }

    void aStartThatChangesNothingLeavesTheFile()
    {
        QFETCH(QByteArray, domain);
        TestEnvironment env;
        if (!domain.isEmpty())
            writeDomain(domain);
        const auto before = platform::fileVersion(appSettingsFilePath());
        auto settings = openDomain();
        AppPreferences preferences(*settings);
        QVERIFY(settings->sync());
        QCOMPARE(platform::fileVersion(appSettingsFilePath()), before);
        QCOMPARE(bytesOnDisk(appSettingsFilePath()), domain);
        // The next change is written as ever.
        preferences.setAskBeforeDeleteMedia(false);
        QVERIFY(settings->sync());
        QCOMPARE(domainOnDisk().value(QStringLiteral("askBeforeDeleteMedia")), QJsonValue(false));
    }

    void theInterfaceLanguageComesFromTheStoredList_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("language"); // -1: the system's language
        QTest::newRow("none") << QVariant() << -1;
        QTest::newRow("Korean") << QVariant(QStringList{"ko"}) << int(QLocale::Korean);
        QTest::newRow("English") << QVariant(QStringList{"en"}) << int(QLocale::English);
        QTest::newRow("Korean with a region") << QVariant(QStringList{"ko-KR"}) << int(QLocale::Korean);
        QTest::newRow("English with a region") << QVariant(QStringList{"en_GB"}) << int(QLocale::English);
        QTest::newRow("the first known entry wins")
            << QVariant(QStringList{"fr", "ko", "en"}) << int(QLocale::Korean);
        QTest::newRow("only unknown languages read English") << QVariant(QStringList{"fr", "de"}) << int(QLocale::English);
        QTest::newRow("a code that only starts like one") << QVariant(QStringList{"kok"}) << int(QLocale::English);
        QTest::newRow("an empty list") << QVariant(QStringList{}) << -1;
        QTest::newRow("a text, not a list") << QVariant(QStringLiteral("ko")) << -1;
        QTest::newRow("a list of numbers") << QVariant(QVariantList{1}) << -1;
    }

    void theInterfaceLanguageComesFromTheStoredList()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, language);
        const auto chosen = interfaceLanguageFromStoredLanguages(stored);
        QCOMPARE(chosen ? int(*chosen) : -1, language);
    }

    // The list the previous run left decides this run's catalog, and the
    // preferences then rewrite the list for the next run only.
    void theStartPicksTheCatalogBeforeTheListIsRewritten()
    {
        TestEnvironment env;
        writeDomain(R"({"appLanguage":"en","AppleLanguages":["ko"]})");
        auto settings = openDomain();
        chooseInterfaceLanguageAtStart(*settings);
        AppPreferences preferences(*settings);
        QCOMPARE(localized(QStringLiteral("cancel")), QStringLiteral("취소"));
        QCOMPARE(domainOnDisk().value(QStringLiteral("AppleLanguages")), QJsonValue(QJsonArray{"en"}));
    }

    void resettingTheLayoutLeavesEverythingElse()
    {
        TestEnvironment env;
        auto settings = openDomain();
        AppPreferences preferences(*settings);
        for (const char *ratio : {"playerHeightRatio", "viewerInfoRatio", "listRatio", "leftPanelRatio",
                                  "page1HorizontalRatio", "page2HorizontalRatio", "page3HorizontalRatio",
                                  "page3LeftPanelRatio", "mediaManageSidePanelRatio"})
            QVERIFY(propertyNamed(preferences, ratio).write(&preferences, 0.9));
        preferences.setIsPreviewSectionHidden(true);
        preferences.setLibrarySortDirection(LibrarySortDirection::descending);
        preferences.setMediaFileSortField(LibrarySortField::modificationDate);
        preferences.setUiTextSize(UITextSize::large);
        preferences.setAskBeforeDeleteMedia(false);
        preferences.setPage3DestinationMode(DestinationPanelMode::libraryEmbed);
        QSignalSpy hidden(&preferences, &AppPreferences::isPreviewSectionHiddenChanged);

        preferences.resetLayout();
        settings->sync();

        QCOMPARE(hidden.count(), 1);
        const QJsonObject disk = domainOnDisk();
        const QList<std::pair<const char *, double>> defaults{
            {"playerHeightRatio", 0.45}, {"viewerInfoRatio", 0.78},       {"listRatio", 0.5},
            {"leftPanelRatio", 0.5},     {"page1HorizontalRatio", 0.4},   {"page2HorizontalRatio", 0.4},
            {"page3HorizontalRatio", 0.4}, {"page3LeftPanelRatio", 0.5}, {"mediaManageSidePanelRatio", 0.72}};
        for (const auto &[key, value] : defaults) {
            QCOMPARE(propertyNamed(preferences, key).read(&preferences), v(value));
            QCOMPARE(disk.value(QLatin1StringView(key)), QJsonValue(value));
        }
        QCOMPARE(preferences.isPreviewSectionHidden(), false);
        QCOMPARE(disk.value(QStringLiteral("isPreviewSectionHidden")), QJsonValue(false));
        QCOMPARE(preferences.librarySortDirection(), LibrarySortDirection::descending);
        QCOMPARE(preferences.mediaFileSortField(), LibrarySortField::modificationDate);
        QCOMPARE(preferences.uiTextSize(), UITextSize::large);
        QCOMPARE(preferences.askBeforeDeleteMedia(), false);
        QCOMPARE(preferences.page3DestinationMode(), DestinationPanelMode::libraryEmbed);
    }

    void deletingForGoodNeedsARemoteVolumeAndAPolicyThatAllowsIt_data()
    {
        QTest::addColumn<NASDeletePolicy>("policy");
        QTest::addColumn<bool>("local");
        QTest::addColumn<bool>("permanently");
        for (NASDeletePolicy policy : allNASDeletePolicies()) {
            const QString name = json::enumText(policy);
            QTest::addRow("local, %s", qPrintable(name)) << policy << true << false;
            QTest::addRow("network, %s", qPrintable(name)) << policy << false
                                                           << (policy != NASDeletePolicy::neverDelete);
        }
    }

    void deletingForGoodNeedsARemoteVolumeAndAPolicyThatAllowsIt()
    {
        QFETCH(NASDeletePolicy, policy);
        QFETCH(bool, local);
        QFETCH(bool, permanently);
        TestEnvironment env;
        auto settings = openDomain();
        AppPreferences preferences(*settings);
        preferences.setNasDeletePolicy(policy);
        QCOMPARE(preferences.shouldDeletePermanently(local), permanently);
    }
};

QTEST_GUILESS_MAIN(TestPreferences)
#include "tst_preferences.moc"
