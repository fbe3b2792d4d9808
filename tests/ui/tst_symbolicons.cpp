#include "support/LogCapture.h"
#include "ui/SymbolIcons.h"

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QtTest>

using namespace rc;

namespace {

int opaquePixels(const QPixmap &pixmap)
{
    const QImage image = pixmap.toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0;
    return count;
}

// Literals of the symbol shape that are something else: log markers, file
// system types, bundle identifiers. A file name is recognised by its type.
bool isKnownOtherName(const QString &literal)
{
    static const QStringList prefixes = {"com.", "fuse.", "org."};
    for (const QString &prefix : prefixes)
        if (literal.startsWith(prefix))
            return true;
    // A shared object opened by its name ("libgeonames.so.0").
    if (literal.startsWith("lib") && literal.contains(".so."))
        return true;
    static const QStringList markers = {"preload.skip", "bootstrap.ready"};
    if (markers.contains(literal) || literal.front().isDigit())
        return true;
    static const QStringList dataFiles = {"sqlite", "json", "plist", "tsv", "db", "lock"};
    if (dataFiles.contains(literal.section('.', -1)))
        return true;
    static const QMimeDatabase database;
    return !database.mimeTypeForFile("x." + literal.section('.', -1), QMimeDatabase::MatchExtension).isDefault();
}

} // namespace

class TestSymbolIcons : public QObject
{
    Q_OBJECT

private slots:
    void everyMappedNameRenders_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString &name : symbols::mappedNames())
            QTest::newRow(qPrintable(name)) << name;
        QVERIFY(!symbols::mappedNames().isEmpty());
    }
    void everyMappedNameRenders()
    {
        QFETCH(QString, name);
        test::LogCapture log;
        for (int side : {12, 32}) {
            const QPixmap pixmap = symbols::pixmap(name, side, Qt::white, 2.0);
            QCOMPARE(pixmap.size(), QSize(side * 2, side * 2));
            QVERIFY2(opaquePixels(pixmap) > side / 2, qPrintable(name));
        }
        QVERIFY(log.lines().isEmpty());
    }

    void tintAndCache()
    {
        const QPixmap red = symbols::pixmap("folder.fill", 16, Qt::red);
        const int renders = symbols::svgRenderCount();
        const QPixmap again = symbols::pixmap("folder.fill", 16, Qt::red);
        QCOMPARE(symbols::svgRenderCount(), renders);
        QCOMPARE(again.cacheKey(), red.cacheKey());
        const QImage image = red.toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) == 255)
                    QCOMPARE(QColor(image.pixel(x, y)), QColor(Qt::red));
        symbols::pixmap("folder.fill", 16, Qt::blue);
        QCOMPARE(symbols::svgRenderCount(), renders + 1);
    }

    void unmappedNameDrawsAPlaceholderAndLogsOnce()
    {
        test::LogCapture log;
        const QPixmap first = symbols::pixmap("no.such.symbol", 16, Qt::white);
        symbols::pixmap("no.such.symbol", 24, Qt::white);
        QVERIFY(opaquePixels(first) > 16);
        QCOMPARE(log.linesContaining("no.such.symbol").size(), 1);
    }

    // A symbol written in the code must be in the table.
    void everySymbolInTheCodeIsMapped()
    {
        const QString root = QStringLiteral(RC_SOURCE_DIR "/src");
        const QRegularExpression literal(QStringLiteral(R"re("([a-z][a-z0-9]*(?:\.[a-z0-9]+)+)")re"));
        QStringList missing;
        QDirIterator it(root, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(file.readAll());
            for (const auto &match : literal.globalMatch(text)) {
                const QString name = match.captured(1);
                if (!isKnownOtherName(name) && !symbols::isMapped(name))
                    missing << QStringLiteral("%1 (%2)").arg(name, it.fileName());
            }
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(", ")));
    }
};

QTEST_MAIN(TestSymbolIcons)
#include "tst_symbolicons.moc"
