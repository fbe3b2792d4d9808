#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace rc::test {

// Builds an editor library bundle in a folder the test owns, step by step:
//
//     BundleBuilder b(env.root());
//     b.event("Day 1").original("Day 1", "A.mov", 5000)
//      .originalLink("Day 1", "B.mov", "/elsewhere/B.mov")
//      .renderFile("Day 1", "r.mov", 300).file(".hidden", 10);
//
// Relative paths are below the bundle; folders are created as needed. Link
// destinations are stored exactly as given (absolute, relative or dangling).
// A step that fails records the first failure (ok() / error()) and the builder
// goes on, so a test checks QVERIFY2(b.ok(), qPrintable(b.error())) once.
class BundleBuilder
{
public:
    explicit BundleBuilder(const QString &parentFolder, const QString &bundleName = QStringLiteral("Library.fcpbundle"));

    QString path() const { return m_path; }                 // the bundle folder
    QString pathOf(const QString &relativePath) const;      // path() + "/" + relativePath
    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

    // An event folder with its "CurrentVersion.fcpevent": a small placeholder,
    // the given bytes, or a copy of an existing database file.
    BundleBuilder &event(const QString &name);
    BundleBuilder &event(const QString &name, const QByteArray &databaseBytes);
    BundleBuilder &eventWithDatabaseFile(const QString &name, const QString &databaseFile);

    // Any file below the bundle: `size` bytes of a pattern, or given bytes.
    BundleBuilder &file(const QString &relativePath, qint64 size);
    BundleBuilder &file(const QString &relativePath, const QByteArray &bytes);
    BundleBuilder &folder(const QString &relativePath);
    // A symbolic link at relativePath whose stored destination is `destination`.
    BundleBuilder &link(const QString &relativePath, const QString &destination);

    // "<event>/Original Media/<name>": a stored original, or a link to media.
    BundleBuilder &original(const QString &event, const QString &name, qint64 size);
    BundleBuilder &originalLink(const QString &event, const QString &name, const QString &destination);

    // Cache files: "<event>/Render Files/...", "<event>/Transcoded Media/...",
    // "<event>/Transcoded Media/Proxy Media/..." (proxyFile), "<event>/Proxy
    // Media/..." (eventProxyFile) and "<event>/Analysis Files/...". `name`
    // may hold subfolders ("High Quality Media/r1.mov").
    BundleBuilder &renderFile(const QString &event, const QString &name, qint64 size);
    BundleBuilder &optimizedFile(const QString &event, const QString &name, qint64 size);
    BundleBuilder &proxyFile(const QString &event, const QString &name, qint64 size);
    BundleBuilder &eventProxyFile(const QString &event, const QString &name, qint64 size);
    BundleBuilder &analysisFile(const QString &event, const QString &name, qint64 size);

    // A project folder of an event ("<event>/<name>").
    BundleBuilder &project(const QString &event, const QString &name);

    // "Settings.plist" at the bundle's root with exactly these bytes.
    BundleBuilder &settingsPlist(const QByteArray &bytes);

private:
    void fail(const QString &what);
    bool makeParent(const QString &absolutePath);

    QString m_path;
    QString m_error;
};

} // namespace rc::test
