// A store's file read through a mapping that lets go of what was read: the
// bytes read again after their pages left are still the file's.

#include "platform/MappedFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

using rc::platform::MappedFile;

class TestMappedFile : public QObject
{
    Q_OBJECT

private slots:
    void bytesStayTheFilesAfterTheirPagesLeft_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<qsizetype>("releasedUpTo");
        QTest::newRow("empty") << qsizetype(0) << qsizetype(0);
        QTest::newRow("one byte") << qsizetype(1) << qsizetype(1);
        QTest::newRow("less than a page let go") << qsizetype(100000) << qsizetype(100);
        QTest::newRow("half let go") << qsizetype(100000) << qsizetype(50000);
        QTest::newRow("all let go, past the end") << qsizetype(100000) << qsizetype(200000);
    }
    void bytesStayTheFilesAfterTheirPagesLeft()
    {
        QFETCH(qsizetype, size);
        QFETCH(qsizetype, releasedUpTo);
        QTemporaryDir dir;
        const QString path = dir.filePath("store.json");
        QByteArray bytes(size, Qt::Uninitialized);
        for (qsizetype i = 0; i < size; ++i)
            bytes[i] = char('a' + i % 23);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();

        auto mapped = MappedFile::open(path);
        QVERIFY(mapped);
        QCOMPARE(mapped->bytes().size(), size);
        mapped->releaseBefore(releasedUpTo / 2);
        mapped->releaseBefore(releasedUpTo);
        mapped->releaseBefore(releasedUpTo / 3); // going back gives nothing back
        QVERIFY(mapped->bytes() == QByteArrayView(bytes));
        MappedFile moved = std::move(*mapped);
        QVERIFY(moved.bytes() == QByteArrayView(bytes));
    }

    void aMissingFileSaysSo()
    {
        QTemporaryDir dir;
        const auto mapped = MappedFile::open(dir.filePath("none.json"));
        QVERIFY(!mapped);
        QCOMPARE(mapped.error().code, ENOENT);
    }
};

QTEST_GUILESS_MAIN(TestMappedFile)
#include "tst_mappedfile.moc"
