#include "core/PathNormalizer.h"

#include "core/MediaExtensions.h"
#include "core/StandardizedPath.h"

#include <QDir>

#include <algorithm>

namespace rc {
namespace {

// The pieces of a standardized absolute path, "/" first.
QStringList pathComponents(const QString &path)
{
    const QString standard = standardizedPath(path);
    QStringList pieces;
    if (standard.startsWith(u'/'))
        pieces.append(QStringLiteral("/"));
    pieces.append(standard.split(u'/', Qt::SkipEmptyParts));
    return pieces;
}

} // namespace

QString absoluteLinkDestination(const QString &destination, const QString &linkPath)
{
    if (destination.isEmpty() || destination.startsWith(u'/'))
        return destination;
    return resolveSymlinkDestinationPath(destination, linkPath);
}

QString resolveSymlinkDestinationPath(const QString &destination, const std::optional<QString> &linkPath)
{
    if (destination.startsWith(u'/'))
        return standardizedPath(destination);
    if (linkPath) {
        // The link's own last piece is stepped over lexically: the folder that
        // holds the link, never the link's target.
        const QString link = linkPath->startsWith(u'/') ? *linkPath : QDir::currentPath() + u'/' + *linkPath;
        return standardizedPath(link + QLatin1String("/../") + destination);
    }
    return standardizedPath(QDir::currentPath() + u'/' + destination);
}

bool isInsideLibraryBundle(const QString &path)
{
    const QStringList pieces = pathComponents(path);
    return std::any_of(pieces.cbegin(), pieces.cend(), [](const QString &piece) {
        return piece.toLower().endsWith(QLatin1String(".fcpbundle"));
    });
}

namespace PathNormalizer {

const QRegularExpression &copySuffixPattern()
{
    // PCRE2 matches \s and \d against ASCII only unless Unicode properties are
    // on; ICU matches every Unicode white space and decimal digit. With them
    // on, PCRE2's \s still takes U+180E, which Unicode no longer counts as
    // white space and ICU does not match, so \s is narrowed by that one
    // character. The lookahead's [^.]+ runs to the end of the text, so the
    // two engines' different ideas of "$" before a final newline never meet.
    static const QRegularExpression pattern = [] {
        QString translated = copySuffixPatternText.toString();
        translated.replace(QLatin1String("\\s"), QLatin1String("[^\\S\\x{180E}]"));
        QRegularExpression re(translated, QRegularExpression::UseUnicodePropertiesOption);
        if (!re.isValid())
            qFatal("copy-suffix pattern does not compile: %s", qPrintable(re.errorString()));
        re.optimize();
        return re;
    }();
    return pattern;
}

QString stripCopySuffix(const QString &nameOrPath)
{
    QString result = nameOrPath;
    result.replace(copySuffixPattern(), QString());
    return result;
}

std::optional<QString> originalMediaContextKey(const QString &path)
{
    const QStringList pieces = pathComponents(path);
    const qsizetype index = pieces.indexOf(QLatin1String("Original Media"));
    if (index <= 0)
        return std::nullopt;
    // The first piece is "/" itself, so the joined text starts with "//":
    // that is the key as stored, not a slip.
    return pieces.first(index).join(u'/').toLower();
}

const QSet<QString> &sidecarExtensions()
{
    static const QSet<QString> set{"xmp", "aae", "thm", "srt", "vtt"};
    return set;
}

ExtensionClass classifyExtension(const QString &extension)
{
    const QString lower = extension.toLower();
    if (sidecarExtensions().contains(lower))
        return ExtensionClass::sidecar;
    if (videoExtensions().contains(lower))
        return ExtensionClass::video;
    if (audioExtensions().contains(lower))
        return ExtensionClass::audio;
    if (imageExtensions().contains(lower))
        return ExtensionClass::image;
    return ExtensionClass::other;
}

} // namespace PathNormalizer
} // namespace rc
