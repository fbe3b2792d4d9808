#include "relink/CandidateSearch.h"

#include "relink/RelinkVolumes.h"
#include "support/FakeVolumeInfo.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <sys/time.h>

using namespace rc;

namespace {

const QDateTime kLostDate(QDate(2025, 5, 1), QTime(12, 0, 0), Qt::UTC);

void setModified(const QString &path, const QDateTime &when)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
}

QString writeMedia(const QString &path, qint64 size, const QDateTime &when = kLostDate)
{
    test::TestEnvironment::writeFile(path, size);
    setModified(path, when);
    return path;
}

IndexedFile indexed(const QString &path, qint64 recordedSize, MediaKind kind = MediaKind::video)
{
    return IndexedFile{path, recordedSize, path, kind};
}

FCPMediaFile lostClip(const QString &linkPath, const std::optional<QString> &target, qint64 size = 1000)
{
    FCPMediaFile file;
    file.id = QUuid::createUuid();
    file.url = linkPath;
    file.name = linkPath.mid(linkPath.lastIndexOf('/') + 1);
    file.sizeBytes = size;
    file.isSymlink = true;
    file.symlinkTarget = target;
    file.modificationDate = kLostDate;
    return file;
}

QStringList pathsOf(const RelinkEntry &entry)
{
    QStringList paths;
    for (const AlternativeCandidate &c : entry.alternatives)
        paths.append(c.path);
    return paths;
}

} // namespace

class CandidateSearchTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::TestEnvironment> m_env;
    std::unique_ptr<test::FakeVolumeInfo> m_volumes;
    QString m_media;
    QString m_offline;

private slots:
    void initTestCase()
    {
        m_env = std::make_unique<test::TestEnvironment>();
        m_volumes = std::make_unique<test::FakeVolumeInfo>(m_env->volumesFolder());
        m_media = m_env->makeVolume("Media");
        m_offline = m_env->makeVolume("Offline");
        m_volumes->setVolume("/", "Macintosh HD");
        m_volumes->setVolume(m_media, "Media");
        m_volumes->setVolume(m_offline, "Offline");
        m_volumes->setMounted(m_offline, false);
        m_volumes->install();
    }

    void sizeTolerance_data()
    {
        QTest::addColumn<qint64>("expected");
        QTest::addColumn<qint64>("actual");
        QTest::addColumn<bool>("kept");
        QTest::newRow("1000: exact") << 1000LL << 1000LL << true;
        QTest::newRow("1000: 10 % above") << 1000LL << 1100LL << true;
        QTest::newRow("1000: one past 10 % above") << 1000LL << 1101LL << false;
        QTest::newRow("1000: 10 % below") << 1000LL << 900LL << true;
        QTest::newRow("1000: one past 10 % below") << 1000LL << 899LL << false;
        QTest::newRow("9: exact") << 9LL << 9LL << true;
        QTest::newRow("9: one more") << 9LL << 10LL << false;
        QTest::newRow("unknown expected size") << 0LL << 5LL << true;
        QTest::newRow("unknown actual size") << 1000LL << -1LL << true;
    }
    void sizeTolerance()
    {
        QFETCH(qint64, expected);
        QFETCH(qint64, actual);
        QFETCH(bool, kept);
        QCOMPARE(sizeWithinTolerance(actual, expected), kept);
    }

    void dateTolerance_data()
    {
        QTest::addColumn<int>("offsetMs"); // -1: no date on the candidate
        QTest::addColumn<bool>("kept");
        QTest::newRow("same time") << 0 << true;
        QTest::newRow("3.0 s apart") << 3000 << true;
        QTest::newRow("3.1 s apart") << 3100 << false;
        QTest::newRow("3.5 s apart") << 3500 << false;
        QTest::newRow("no date") << -1 << false;
    }
    void dateTolerance()
    {
        QFETCH(int, offsetMs);
        QFETCH(bool, kept);
        const std::optional<QDateTime> other =
            offsetMs < 0 ? std::nullopt : std::optional(kLostDate.addMSecs(-offsetMs));
        QCOMPARE(datesWithinTolerance(kLostDate, other), kept);
        QCOMPARE(datesWithinTolerance(std::nullopt, kLostDate), false);
    }

    void aTreeOfCandidatesIsFilteredAndRanked()
    {
        const QString root = m_media + "/Tree";
        const QString exact = writeMedia(root + "/A/clip.mov", 1000);
        const QString copy = writeMedia(root + "/B/clip (fcp1).mov", 1000);
        const QString sizeOnly = writeMedia(root + "/C/other.mov", 1000, kLostDate.addSecs(-3));
        const QString sizeOnlyLate = writeMedia(root + "/C/other2.mov", 1000, kLostDate.addSecs(5));
        const QString sizeOnlyImage = writeMedia(root + "/C/still.jpg", 1000);
        const QString inBundle = writeMedia(root + "/Lib.FCPBundle/E/clip.mov", 1000);
        const QString inTrash = writeMedia(QDir::homePath() + "/.Trash/clip.mov", 1000);
        const QString inRecycle = writeMedia(root + "/#recycle/clip.mov", 1000);
        const QString onOffline = writeMedia(m_offline + "/clip.mov", 1000);
        const QString tooBig = writeMedia(root + "/F/clip.mov", 1101);
        const QString recordedBig = writeMedia(root + "/H/clip.mov", 1000); // index says 2000
        const QString wrongKind = writeMedia(root + "/E/clip.mp3", 1000);
        const QString byTarget = writeMedia(root + "/G/shot_0042.mov", 1000);
        const QString estimated = writeMedia(root + "/I/clip.mov", 950);
        QDir().mkpath(root + "/L");
        const QString link = root + "/L/clip.mov";
        QVERIFY(QFile::link(exact, link));

        const FCPMediaFile file = lostClip(root + "/Project/clip.mov", m_media + "/Gone/shot_0042.mov");
        CandidateSearchInputs inputs;
        inputs.expectedSizes.insert(file.id, 1000);
        inputs.mountedRoots = mountedVolumeRootPaths();
        FileLocation remembered;
        remembered.volumeName = "Media Drive";
        remembered.absolutePath = exact;
        remembered.isAvailable = true;
        FileLocation away = remembered;
        away.absolutePath = root + "/Away/clip.mov";
        away.isAvailable = false;
        FileLocation kindMismatch = remembered;
        kindMismatch.absolutePath = wrongKind;
        inputs.knownLocations.insert("clip.mov_1000", {away, remembered, kindMismatch});
        inputs.nameIndex.insert("clip.mov", {indexed(exact, 1000), indexed(inBundle, 1000), indexed(inTrash, 1000),
                                             indexed(inRecycle, 1000), indexed(onOffline, 1000),
                                             indexed(tooBig, 0), indexed(recordedBig, 2000), indexed(link, 1000),
                                             indexed(copy, 1000), indexed(estimated, -1)});
        inputs.nameIndex.insert("shot_0042.mov", {indexed(byTarget, 1000)});
        inputs.sizeTypeIndex.insert(SizeTypeKey{1000, MediaKind::video},
                                    {indexed(sizeOnly, 1000), indexed(sizeOnlyLate, 1000), indexed(exact, 1000)});
        inputs.sizeTypeIndex.insert(SizeTypeKey{1000, MediaKind::image}, {indexed(sizeOnlyImage, 1000)});

        const RelinkEntry entry = findAlternatives(file, inputs);
        QCOMPARE(pathsOf(entry), (QStringList{exact, estimated, copy, byTarget, sizeOnly}));
        const AlternativeCandidate &first = entry.alternatives[0];
        QCOMPARE(first.matchingMode, CandidateMatchingMode::exactName);
        QCOMPARE(first.volumeName, QString("Media Drive")); // the location's name, source A first
        QCOMPARE(first.sizeMatchKind, SizeMatchKind::exact);
        QCOMPARE(first.sizeBytes, 1000);
        QVERIFY(!first.sizeString.isEmpty());
        QCOMPARE(entry.alternatives[1].sizeMatchKind, SizeMatchKind::estimated);
        QCOMPARE(entry.alternatives[1].volumeName, QString("Media"));
        QCOMPARE(entry.alternatives[2].matchingMode, CandidateMatchingMode::normalizedName);
        QCOMPARE(entry.alternatives[3].matchingMode, CandidateMatchingMode::targetNameMatch);
        QCOMPARE(entry.alternatives[4].matchingMode, CandidateMatchingMode::sizeTypeOnly);
        QCOMPARE(entry.status, RelinkEntryStatus::of(RelinkEntryStatus::Kind::ready));
        QVERIFY(!entry.selectedAlternativeIndex.has_value());
        QCOMPARE(entry.brokenTargetPath, m_media + "/Gone/shot_0042.mov");
        QCOMPARE(entry.cachedFormattedPath, QString("Media/Gone/"));
        QCOMPARE(entry.displaySizeBytes, 1000);
    }

    void anUnknownExpectedSizeSkipsEverySizeRule()
    {
        const QString root = m_media + "/Unknown";
        const QString small = writeMedia(root + "/A/take.mov", 10);
        const QString large = writeMedia(root + "/B/take.mov", 99999);
        const QString remembered = writeMedia(root + "/C/take.mov", 77);
        FCPMediaFile file = lostClip(root + "/Project/take.mov", m_media + "/Gone/take.mov", -1);
        CandidateSearchInputs inputs;
        inputs.mountedRoots = mountedVolumeRootPaths();
        FileLocation location;
        location.absolutePath = remembered;
        location.isAvailable = true;
        inputs.knownLocations.insert("take.mov_0", {location});
        inputs.knownLocations.insert("take.mov_-1", {});
        inputs.nameIndex.insert("take.mov", {indexed(small, 10), indexed(large, 99999)});
        // Source C needs a known size: this list is never offered.
        inputs.sizeTypeIndex.insert(SizeTypeKey{-1, MediaKind::video}, {indexed(root + "/D/x.mov", -1)});
        const RelinkEntry entry = findAlternatives(file, inputs);
        QCOMPARE(pathsOf(entry), (QStringList{remembered, small, large}));
        for (const AlternativeCandidate &c : entry.alternatives)
            QCOMPARE(c.sizeMatchKind, SizeMatchKind::estimated);
        QVERIFY(entry.alternatives[0].volumeName.isEmpty()); // a location's empty name is kept
    }

    void theLostTargetItselfIsNeverOffered_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("absolute target") << "absolute";
        // A relative destination is read from the link's own folder.
        QTest::newRow("relative target") << "relative";
        QTest::newRow("missing reference at its own place") << "missingReference";
    }
    void theLostTargetItselfIsNeverOffered()
    {
        QFETCH(QString, kind);
        const QString root = m_media + "/Self-" + kind;
        const QString back = writeMedia(root + "/Media/clip.mov", 1000);
        const QString other = writeMedia(root + "/Other/clip.mov", 1000);
        FCPMediaFile file;
        if (kind == "absolute") {
            file = lostClip(root + "/Links/clip.mov", back);
        } else if (kind == "relative") {
            file = lostClip(root + "/Links/clip.mov", QStringLiteral("../Media/clip.mov"));
        } else {
            file = lostClip(back, std::nullopt);
            file.isSymlink = false;
            file.isMissingReference = true;
        }
        CandidateSearchInputs inputs;
        inputs.mountedRoots = mountedVolumeRootPaths();
        inputs.nameIndex.insert("clip.mov", {indexed(back, 1000), indexed(other, 1000)});
        const RelinkEntry entry = findAlternatives(file, inputs);
        QCOMPARE(pathsOf(entry), QStringList{other});
        QCOMPARE(entry.cachedFormattedPath, QString("Media/Self-%1/Media/").arg(kind));
    }

    void aTargetNamedLikeTheFileGivesNoTargetMatch()
    {
        const QString root = m_media + "/SameName";
        const QString found = writeMedia(root + "/A/CLIP.MOV", 1000);
        const FCPMediaFile file = lostClip(root + "/Links/clip.mov", m_media + "/Gone/Clip.mov");
        CandidateSearchInputs inputs;
        inputs.mountedRoots = mountedVolumeRootPaths();
        inputs.nameIndex.insert("clip.mov", {indexed(found, 1000)});
        const RelinkEntry entry = findAlternatives(file, inputs);
        QCOMPARE(entry.alternatives.size(), 1);
        QCOMPARE(entry.alternatives[0].matchingMode, CandidateMatchingMode::exactName); // case aside
    }

    void noCandidateMeansNoMatch()
    {
        const FCPMediaFile file = lostClip(m_media + "/Nothing/Links/a.mov", m_media + "/Gone/a.mov");
        CandidateSearchInputs inputs;
        inputs.unmountedIds.insert(file.id);
        const RelinkEntry entry = findAlternatives(file, inputs);
        QVERIFY(entry.alternatives.isEmpty());
        QCOMPARE(entry.status, RelinkEntryStatus::of(RelinkEntryStatus::Kind::noMatch));
        QVERIFY(!entry.selectedAlternativeIndex.has_value());
        QVERIFY(entry.isOfflineDrive);
    }

    void probe_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<qint64>("expectedSize");
        QTest::addColumn<int>("verdict");
        QTest::newRow("gone") << "gone" << 5000LL << int(CandidateExecutability::missing);
        QTest::newRow("a link") << "link" << 5000LL << int(CandidateExecutability::isSymlink);
        QTest::newRow("another kind") << "audio" << 5000LL << int(CandidateExecutability::incompatibleType);
        QTest::newRow("4096 or less: size not compared") << "file" << 4096LL << int(CandidateExecutability::executable);
        QTest::newRow("4097: size compared") << "file" << 4097LL << int(CandidateExecutability::sizeMismatch);
        QTest::newRow("equal size") << "file" << 5000LL << int(CandidateExecutability::executable);
        QTest::newRow("one byte off") << "file" << 5001LL << int(CandidateExecutability::sizeMismatch);
    }
    void probe()
    {
        QFETCH(QString, what);
        QFETCH(qint64, expectedSize);
        QFETCH(int, verdict);
        const QString root = m_media + "/Probe";
        const QString file = writeMedia(root + "/file.mov", 5000);
        const QString audio = writeMedia(root + "/file.wav", 5000);
        const QString link = root + "/link.mov";
        QFile::remove(link);
        QVERIFY(QFile::link(file, link));
        const QString path = what == "gone" ? root + "/gone.mov" : what == "link" ? link : what == "audio" ? audio : file;
        FCPMediaFile lost;
        lost.mediaType = MediaKind::video;
        QCOMPARE(int(probeExecutability(lost, path, expectedSize)), verdict);
    }
};

QTEST_GUILESS_MAIN(CandidateSearchTest)
#include "tst_candidatesearch.moc"
