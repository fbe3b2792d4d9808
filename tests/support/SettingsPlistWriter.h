#pragma once

// Writes property lists for fixtures through libplist: any QVariant tree,
// and a library's "Settings.plist" with the keys the library settings read.

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace rc::test {

enum class PlistFormat { xml, binary };

// QVariantMap -> dict, QVariantList -> array, QString -> string,
// QByteArray -> data, bool -> boolean, integers -> integer, double -> real,
// QDateTime -> date. Other types are left out.
QByteArray propertyListBytes(const QVariant &value, PlistFormat format = PlistFormat::binary);

struct SettingsPlistContents {
    std::optional<QByteArray> cacheLocation; // bookmark data
    std::optional<QString> cacheFolderName;
    std::optional<QByteArray> mediaLocation; // bookmark data
    // Further keys; a key here replaces a typed one above (a key of the
    // wrong type, for instance).
    QVariantMap extra;

    QVariantMap toMap() const;
};

QByteArray settingsPlistBytes(const SettingsPlistContents &contents, PlistFormat format = PlistFormat::binary);
// Writes <libraryPath>/Settings.plist (the folder must exist); false on failure.
bool writeSettingsPlist(const QString &libraryPath, const SettingsPlistContents &contents,
                        PlistFormat format = PlistFormat::binary);

} // namespace rc::test
