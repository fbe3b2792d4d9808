#include "core/Localizable.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QJsonObject>
#include <QtTest>

using namespace rc;

namespace {

QJsonObject catalogObject(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

QString unescaped(const QString &literal)
{
    QString out;
    for (qsizetype i = 0; i < literal.size(); ++i) {
        if (literal[i] == u'\\' && i + 1 < literal.size()) {
            const QChar next = literal[++i];
            out += next == u'n' ? QChar(u'\n') : next == u't' ? QChar(u'\t') : next;
        } else {
            out += literal[i];
        }
    }
    return out;
}

// Every key the sources hand to the catalog as one whole literal, with the
// first file that uses it: lookups, screen texts, counts, formats. A key
// built from pieces ("text_size_" + name) is not one of them.
QMap<QString, QString> keysTheSourcesUse()
{
    static const QRegularExpression call(QStringLiteral(
        R"re((?:localized|fromKey|keyedCount|format)\(\s*(?:QStringLiteral\(\s*u?"((?:[^"\\]|\\.)*)"\s*\)|u?"((?:[^"\\]|\\.)*)")\s*[,)])re"));
    // In a file of texts ("…Texts.h"), a constant named "…Key" holds a
    // catalog key.
    static const QRegularExpression constant(
        QStringLiteral("\\b\\w*Key\\s*=\\s*QStringLiteral\\(\\s*u?\"((?:[^\"\\\\]|\\\\.)*)\"\\s*\\)"));
    QMap<QString, QString> keys;
    QDirIterator files(QStringLiteral(RC_SOURCE_DIR "/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        const bool texts = path.endsWith(QStringLiteral("Texts.h"));
        for (const QRegularExpressionMatch &match : constant.globalMatch(texts ? text : QString())) {
            if (!keys.contains(unescaped(match.captured(1))))
                keys.insert(unescaped(match.captured(1)), path.mid(qsizetype(sizeof(RC_SOURCE_DIR))));
        }
        for (const QRegularExpressionMatch &match : call.globalMatch(text)) {
            const QString literal = match.captured(1).isNull() ? match.captured(2) : match.captured(1);
            if (!literal.isEmpty() && !keys.contains(unescaped(literal)))
                keys.insert(unescaped(literal), path.mid(qsizetype(sizeof(RC_SOURCE_DIR))));
        }
    }
    return keys;
}

const QRegularExpression &hangul()
{
    static const QRegularExpression pattern(QStringLiteral("[\\x{1100}-\\x{11FF}\\x{3130}-\\x{318F}\\x{AC00}-\\x{D7AF}]"));
    return pattern;
}

// A text reads as English when it has no Hangul and a word of three Latin
// letters once its format specifiers are gone: "%lld" alone is a number,
// "%lld개 완료" is Korean, "Close" and "%lld failed" are English.
bool readsAsEnglish(const QString &text)
{
    static const QRegularExpression specifier(QStringLiteral("%(?:lld|d|@|\\d+)"));
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{3,}"));
    return !text.contains(hangul()) && QString(text).remove(specifier).contains(word);
}

QStringList keysReadingAsEnglish(const QJsonObject &catalog)
{
    QStringList keys;
    for (auto it = catalog.begin(); it != catalog.end(); ++it)
        if (readsAsEnglish(it.value().toString()))
            keys.append(it.key());
    return keys;
}

} // namespace

class TestLocalizable : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { setLocalizationLanguage(std::nullopt); }

    void theLanguagePicksTheCatalog_data()
    {
        QTest::addColumn<QLocale::Language>("language");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Korean") << QLocale::Korean << QStringLiteral("분석 완료");
        QTest::newRow("English") << QLocale::English << QStringLiteral("Analysis complete");
        QTest::newRow("a language without a catalog reads English") << QLocale::French
                                                                    << QStringLiteral("Analysis complete");
    }

    void theLanguagePicksTheCatalog()
    {
        QFETCH(QLocale::Language, language);
        QFETCH(QString, expected);
        QCOMPARE(localized("analysis_complete", language), expected);
        setLocalizationLanguage(language);
        QCOMPARE(localized("analysis_complete"), expected);
    }

    void theUserLocaleDecidesWhenNothingIsPinned()
    {
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::Korean, QLocale::SouthKorea));
        const QString korean = localized("analysis_complete");
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QString german = localized("analysis_complete");
        QLocale::setDefault(saved);
        QCOMPARE(korean, QStringLiteral("분석 완료"));
        QCOMPARE(german, QStringLiteral("Analysis complete"));
    }

    // Every entry of each catalog reads back as the catalog's own text (the
    // catalogs are read straight from their text, not through Qt's tree):
    // keys and texts with escapes, quotes, "%@" and Korean among them.
    void everyEntryReadsAsTheCatalogHasIt_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QLocale::Language>("language");
        QTest::newRow("English") << QStringLiteral(":/i18n/Localizable.en.json") << QLocale::English;
        QTest::newRow("Korean") << QStringLiteral(":/i18n/Localizable.ko.json") << QLocale::Korean;
    }
    void everyEntryReadsAsTheCatalogHasIt()
    {
        QFETCH(QString, path);
        QFETCH(QLocale::Language, language);
        const QJsonObject catalog = catalogObject(path);
        QVERIFY(catalog.size() > 100);
        for (auto it = catalog.begin(); it != catalog.end(); ++it)
            QCOMPARE(localized(it.key(), language), it.value().toString());
    }

    void anUnknownKeyReadsAsItself()
    {
        QCOMPARE(localized("no_such_key_anywhere", QLocale::Korean), QStringLiteral("no_such_key_anywhere"));
        QCOMPARE(localized("no_such_key_anywhere", QLocale::English), QStringLiteral("no_such_key_anywhere"));
    }

    // The headers and buttons of pages 1 to 3 and of the manage-media window:
    // a key either catalog lacks shows as itself (or as English) on screen.
    // Each group keeps its neighbours: the other tab, the other mode, the
    // other empty state, the key with its number specifier.
    void theScreensHeadersAndButtonsHaveTheirTexts_data()
    {
        QTest::addColumn<QString>("key");
        const QStringList keys{
            // The page tabs.
            "page_1", "page_2", "page_3",
            // Page 1: libraries, caches and media of a library.
            "add_library_hint", "no_libraries_added", "select_a_library", "select_monitoring_library",
            "manage_media_button", "manage_media_window_title", "render_and_cache_files", "original_media",
            "projects", "events", "event_list", "basic_info", "delete_cache", "delete_group", "delete_all_cache",
            "drive_scan_title", "drive_scan_subtitle", "drive_scan_start", "remove_library_title",
            "item_count %lld",
            // Page 2: media folders.
            "add_folder", "select_media_folder", "summary", "duplicate_files", "delete_unused_files",
            "delete_unused_title", "expand_all", "collapse_all", "open_file_location", "remove_folder_title",
            "analyzing_folder", "restoring_from_storage", "folder_missing_title", "file_missing_title",
            "folder_missing_reanalyze_button", "file_missing_reanalyze_button", "delete_media_confirm_button",
            "folder_analysis_pipeline", "waiting_folder_scan", "waiting_subfolder_analysis",
            "updating_file_usage", "saving_results",
            // Page 3: the three modes, their lists and the transfer panel.
            "page3_tab_library_embed", "page3_tab_media_transfer", "page3_tab_external_to_external",
            "page3_scenario_embed_desc", "page3_scenario_export_desc", "page3_scenario_move_desc",
            "page3_tab_disabled_busy", "page3_tab_disabled_no_library", "page3_tab_disabled_no_media",
            "group_by_volume", "group_by_event", "no_cached_libraries", "reanalyzing_library", "loading",
            "all_media_files_in_library", "no_media_files_in_library", "transfer_options",
            "transfer_mode_backup", "transfer_mode_move", "transfer_destination_folders",
            "transfer_add_destination_help", "transfer_pick_folder_message", "export_empty_add_folder",
            "transfer_empty_drag_hint", "transfer_start_label", "transfer_cancel_help",
            "transfer_clear_list_help", "transfer_eta_calculating", "transfer_error_title",
            "no_files_to_transfer", "transfer_result_completed", "transfer_result_cancelled",
            "transfer_result_reveal", "transfer_result_file_count %lld", "transfer_failed_files %lld",
            "transfer_success_files %lld", "library_embed_result_completed", "library_embed_result_cancelled",
            "page3_external_result_title", "page3_external_result_title_copy", "library_embed_rejected_count %lld",
            "transfer_result_partial", "transfer_result_failed", "library_embed_result_partial",
            "library_embed_result_failed", "page3_external_result_title_partial", "page3_external_result_title_failed",
            "page3_external_result_title_copy_partial", "page3_external_result_title_copy_failed",
            "no_library_matches_file", "no_library_matches_file_description",
            // The manage-media window: its four tabs, their subtitles and actions.
            "relink_mode_link_status", "relink_mode_externalize", "relink_mode_media_change",
            "relink_mode_fix_broken", "relink_subtitle_link_status", "relink_subtitle_externalize",
            "relink_subtitle_media_change", "relink_subtitle_fix_broken", "link_status_execute",
            "externalize_execute", "auto_relink_execute", "link_status_search_placeholder",
            "link_status_legend_title", "link_status_filter_all", "link_status_filter_clear",
            "link_status_filter_original", "link_status_filter_healthy", "link_status_filter_broken",
            "link_status_filter_offline", "externalize_confirm_button", "nas_externalize_confirm_proceed",
            "link_status_missing_file_title", "link_status_missing_file_reanalyze",
            "link_status_missing_file_close", "close", "cancel", "ok"};
        for (const QString &key : keys)
            QTest::newRow(qPrintable(key)) << key;
    }

    void theScreensHeadersAndButtonsHaveTheirTexts()
    {
        QFETCH(QString, key);
        for (const QLocale::Language language : {QLocale::English, QLocale::Korean}) {
            const QString text = localized(key, language);
            QVERIFY2(!text.isEmpty() && text != key,
                     qPrintable(QLocale::languageToString(language) + QStringLiteral(" has no text")));
        }
        // Korean falls back to English, which would hide a key the Korean
        // catalog lacks.
        static const QJsonObject korean = catalogObject(QStringLiteral(":/i18n/Localizable.ko.json"));
        QVERIFY2(korean.contains(key), "the Korean catalog has no entry");
    }

    // A key only one catalog has shows as itself, or in Korean as English.
    // The scan must find the keys it is meant to: some the page draws
    // every time, the stop question with its line break among them, named
    // constants included.
    void everyKeyTheSourcesUseIsInBothCatalogs()
    {
        const QMap<QString, QString> keys = keysTheSourcesUse();
        for (const QString &known : {QStringLiteral("manage_media_button"), QStringLiteral("계속 검색"),
                                     QStringLiteral("진행 중인 자동 검색을 중단하시겠습니까?\n자동 검색으로 추가된 폴더가 모두 제거됩니다.")})
            QVERIFY2(keys.contains(known), qPrintable(known));
        static const QJsonObject english = catalogObject(QStringLiteral(":/i18n/Localizable.en.json"));
        static const QJsonObject korean = catalogObject(QStringLiteral(":/i18n/Localizable.ko.json"));
        QStringList missing;
        for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
            if (!english.contains(it.key()) || !korean.contains(it.key()))
                missing.append(it.key() + QStringLiteral(" (") + it.value() + u')');
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral("; "))));
    }

    void noEnglishTextContainsHangul()
    {
        const QJsonObject english = catalogObject(QStringLiteral(":/i18n/Localizable.en.json"));
        QStringList korean;
        for (auto it = english.begin(); it != english.end(); ++it)
            if (it.value().toString().contains(hangul()))
                korean.append(it.key());
        QVERIFY2(korean.isEmpty(), qPrintable(korean.join(QStringLiteral("; "))));
    }

    // A Korean entry copied from English shows English to a Korean user.
    // Only the texts that stay as they are in a Korean interface are named
    // here; a new English entry fails, and so does a name that no longer
    // needs to be here. The English catalog proves the scan sees English.
    void everyKoreanTextReadsAsKoreanSaveTheNamedOnes()
    {
        // The copyright line is a legal text; HDR is written so in Korean.
        const QStringList untranslated{QStringLiteral("about_copyright"), QStringLiteral("hdr")};
        const QStringList english = keysReadingAsEnglish(catalogObject(QStringLiteral(":/i18n/Localizable.en.json")));
        for (const QString &key : {QStringLiteral("close"), QStringLiteral("auto_relink_fail_count %lld"),
                                   QStringLiteral("delete_media_confirm_title %lld|one")})
            QVERIFY2(english.contains(key), qPrintable(key));
        QVERIFY(!english.contains(QStringLiteral("%lld")));

        QStringList korean = keysReadingAsEnglish(catalogObject(QStringLiteral(":/i18n/Localizable.ko.json")));
        for (const QString &key : untranslated)
            QVERIFY2(korean.removeOne(key), qPrintable(key + QStringLiteral(" no longer reads as English")));
        QVERIFY2(korean.isEmpty(), qPrintable(korean.join(QStringLiteral("; "))));
    }

    // A singular form stands beside its key, in both catalogs, with the same
    // numbers in it (the first is the count it is the singular of).
    void everySingularFormHasItsKey()
    {
        for (const QString &path : {QStringLiteral(":/i18n/Localizable.en.json"), QStringLiteral(":/i18n/Localizable.ko.json")}) {
            const QJsonObject catalog = catalogObject(path);
            for (auto it = catalog.begin(); it != catalog.end(); ++it) {
                if (!it.key().endsWith(QStringLiteral("|one")))
                    continue;
                const QString key = it.key().chopped(4);
                QVERIFY2(catalog.contains(key), qPrintable(path + u' ' + key));
                const qsizetype numbers = catalog.value(key).toString().count(QStringLiteral("%lld"));
                QVERIFY2(numbers >= 1, qPrintable(path + u' ' + key));
                QCOMPARE(it.value().toString().count(QStringLiteral("%lld")), numbers);
            }
        }
    }

    // A catalog that does not parse reads as empty and every screen shows keys.
    void bothCatalogsAreFlatObjectsOfTexts_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("en") << QStringLiteral(":/i18n/Localizable.en.json");
        QTest::newRow("ko") << QStringLiteral(":/i18n/Localizable.ko.json");
    }

    void bothCatalogsAreFlatObjectsOfTexts()
    {
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        QVERIFY(document.isObject());
        const QJsonObject object = document.object();
        for (auto it = object.begin(); it != object.end(); ++it)
            QVERIFY2(it.value().isString(), qPrintable(it.key()));
    }

    // The layout a lookup reads by halving the file: "{", one entry per line
    // in the order of the keys' UTF-8 bytes, no key twice, "}". Another
    // layout still reads right, but decodes the whole catalog before the
    // first frame.
    void bothCatalogsKeepOneEntryPerLineInKeyOrder_data() { bothCatalogsAreFlatObjectsOfTexts_data(); }

    void bothCatalogsKeepOneEntryPerLineInKeyOrder()
    {
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = file.readAll().split('\n');
        QVERIFY(lines.size() > 3);
        QCOMPARE(lines.takeFirst(), QByteArray("{"));
        QCOMPARE(lines.takeLast(), QByteArray());
        QCOMPARE(lines.takeLast(), QByteArray("}"));
        QByteArray previous;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QByteArray entry = lines[i].trimmed();
            if (entry.endsWith(','))
                entry.chop(1);
            QCOMPARE(lines[i].endsWith(','), i + 1 < lines.size());
            const QJsonObject object = QJsonDocument::fromJson("{" + entry + "}").object();
            QVERIFY2(object.size() == 1, lines[i].constData());
            const QByteArray key = object.begin().key().toUtf8();
            QVERIFY2(i == 0 || previous < key, key.constData());
            previous = key;
        }
    }
};

QTEST_GUILESS_MAIN(TestLocalizable)
#include "tst_localizable.moc"
