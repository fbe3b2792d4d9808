#include "relink/RelinkOrdering.h"

#include <QTest>

using namespace rc;

Q_DECLARE_METATYPE(rc::CandidateMatchingMode)
Q_DECLARE_METATYPE(rc::SizeMatchKind)

namespace {

AlternativeCandidate candidate(CandidateMatchingMode mode, SizeMatchKind kind, const QString &path = {})
{
    AlternativeCandidate c;
    c.matchingMode = mode;
    c.sizeMatchKind = kind;
    c.path = path;
    return c;
}

RelinkEntry entryWith(const QList<SizeMatchKind> &kinds, const QString &name)
{
    RelinkEntry entry;
    entry.brokenFile.name = name;
    for (SizeMatchKind kind : kinds)
        entry.alternatives.append(candidate(CandidateMatchingMode::exactName, kind));
    return entry;
}

LinkStatusEntry row(const QString &name, MediaKind kind, LinkResolutionState state = LinkResolutionState::healthy,
                    bool original = false, std::optional<QDateTime> created = std::nullopt)
{
    LinkStatusEntry e;
    e.file.name = name;
    e.file.mediaType = kind;
    e.file.creationDate = created;
    e.resolutionState = state;
    e.isOriginal = original;
    return e;
}

QStringList names(const QList<LinkStatusEntry> &rows)
{
    QStringList out;
    for (const LinkStatusEntry &r : rows)
        out.append(r.file.name);
    return out;
}

QDateTime day(int d)
{
    return QDateTime(QDate(2025, 3, d), QTime(10, 0), Qt::UTC);
}

} // namespace

class RelinkOrderingTest : public QObject
{
    Q_OBJECT

private slots:
    void sizeMatchRank_data()
    {
        QTest::addColumn<QList<SizeMatchKind>>("kinds");
        QTest::addColumn<unsigned>("rank");
        QTest::newRow("no alternatives") << QList<SizeMatchKind>{} << 2u;
        QTest::newRow("only estimated") << QList<SizeMatchKind>{SizeMatchKind::estimated, SizeMatchKind::estimated} << 1u;
        QTest::newRow("one exact among estimated")
            << QList<SizeMatchKind>{SizeMatchKind::estimated, SizeMatchKind::exact, SizeMatchKind::estimated} << 0u;
    }
    void sizeMatchRank()
    {
        QFETCH(QList<SizeMatchKind>, kinds);
        QFETCH(unsigned, rank);
        QCOMPARE(entryWith(kinds, "a").sizeMatchRank(), rank);
    }

    void entriesSortByRankAndKeepTiesInOrder()
    {
        QList<RelinkEntry> entries{entryWith({}, "none1"), entryWith({SizeMatchKind::estimated}, "est1"),
                                   entryWith({SizeMatchKind::exact}, "exact1"), entryWith({}, "none2"),
                                   entryWith({SizeMatchKind::estimated}, "est2"),
                                   entryWith({SizeMatchKind::exact}, "exact2")};
        sortRelinkEntries(entries);
        QStringList order;
        for (const RelinkEntry &e : entries)
            order.append(e.brokenFile.name);
        QCOMPARE(order, (QStringList{"exact1", "exact2", "est1", "est2", "none1", "none2"}));
    }

    void candidateScore_data()
    {
        QTest::addColumn<CandidateMatchingMode>("mode");
        QTest::addColumn<SizeMatchKind>("kind");
        QTest::addColumn<int>("score");
        QTest::newRow("exactName exact") << CandidateMatchingMode::exactName << SizeMatchKind::exact << 0;
        QTest::newRow("exactName estimated") << CandidateMatchingMode::exactName << SizeMatchKind::estimated << 1;
        QTest::newRow("normalizedName exact") << CandidateMatchingMode::normalizedName << SizeMatchKind::exact << 2;
        QTest::newRow("normalizedName estimated") << CandidateMatchingMode::normalizedName << SizeMatchKind::estimated << 3;
        QTest::newRow("targetNameMatch exact") << CandidateMatchingMode::targetNameMatch << SizeMatchKind::exact << 2;
        QTest::newRow("targetNameMatch estimated") << CandidateMatchingMode::targetNameMatch << SizeMatchKind::estimated << 3;
        QTest::newRow("sizeTypeOnly exact") << CandidateMatchingMode::sizeTypeOnly << SizeMatchKind::exact << 4;
        QTest::newRow("sizeTypeOnly estimated") << CandidateMatchingMode::sizeTypeOnly << SizeMatchKind::estimated << 5;
    }
    void candidateScore()
    {
        QFETCH(CandidateMatchingMode, mode);
        QFETCH(SizeMatchKind, kind);
        QFETCH(int, score);
        QCOMPARE(rc::candidateScore(candidate(mode, kind)), score);
    }

    void candidatesSortByScoreStably()
    {
        QList<AlternativeCandidate> list{
            candidate(CandidateMatchingMode::sizeTypeOnly, SizeMatchKind::exact, "size"),
            candidate(CandidateMatchingMode::targetNameMatch, SizeMatchKind::estimated, "target"),
            candidate(CandidateMatchingMode::normalizedName, SizeMatchKind::exact, "normA"),
            candidate(CandidateMatchingMode::exactName, SizeMatchKind::estimated, "exact"),
            candidate(CandidateMatchingMode::targetNameMatch, SizeMatchKind::exact, "normB"),
        };
        sortCandidates(list);
        QStringList order;
        for (const AlternativeCandidate &c : list)
            order.append(c.path);
        QCOMPARE(order, (QStringList{"exact", "normA", "normB", "target", "size"}));
    }

    void parallelResultsReturnToInputOrder()
    {
        QList<std::pair<qsizetype, RelinkEntry>> results{{2, entryWith({}, "c")}, {0, entryWith({}, "a")},
                                                         {1, entryWith({}, "b")}};
        sortByPosition(results);
        QCOMPARE(results[0].second.brokenFile.name, QString("a"));
        QCOMPARE(results[2].second.brokenFile.name, QString("c"));
    }

    void linkStatusGroupsThenKindsThenNames()
    {
        QList<LinkStatusEntry> rows{row("a broken", MediaKind::video, LinkResolutionState::missing),
                                    row("b audio", MediaKind::audio),
                                    row("c video", MediaKind::video),
                                    row("d offline", MediaKind::video, LinkResolutionState::unmounted),
                                    row("z original", MediaKind::video, LinkResolutionState::healthy, true)};
        LinkStatusEntry missingRef = row("e ref", MediaKind::video);
        missingRef.file.isMissingReference = true; // broken whatever its state says
        rows.append(missingRef);
        sortLinkStatusEntries(rows, LibrarySortField::name, LibrarySortDirection::descending);
        QCOMPARE(names(rows), (QStringList{"z original", "c video", "b audio", "d offline", "e ref", "a broken"}));
    }

    void linkStatusNamesInTheFinderOrder()
    {
        QList<LinkStatusEntry> rows{row("Clip 10", MediaKind::video), row("clip 9", MediaKind::video),
                                    row("Clip 9", MediaKind::video)};
        sortLinkStatusEntries(rows, LibrarySortField::name, LibrarySortDirection::ascending);
        QCOMPARE(names(rows), (QStringList{"clip 9", "Clip 9", "Clip 10"}));
    }

    void linkStatusDates_data()
    {
        QTest::addColumn<int>("direction");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("ascending: no date first") << int(LibrarySortDirection::ascending)
                                                  << QStringList{"none", "b early", "a late", "c late"};
        // Equal dates fall back to ascending names whatever the direction.
        QTest::newRow("descending: no date last") << int(LibrarySortDirection::descending)
                                                  << QStringList{"a late", "c late", "b early", "none"};
    }
    void linkStatusDates()
    {
        QFETCH(int, direction);
        QFETCH(QStringList, order);
        QList<LinkStatusEntry> rows{row("c late", MediaKind::video, LinkResolutionState::healthy, false, day(9)),
                                    row("none", MediaKind::video),
                                    row("b early", MediaKind::video, LinkResolutionState::healthy, false, day(1)),
                                    row("a late", MediaKind::video, LinkResolutionState::healthy, false, day(9))};
        sortLinkStatusEntries(rows, LibrarySortField::creationDate, LibrarySortDirection(direction));
        QCOMPARE(names(rows), order);
    }

    void countsDescending()
    {
        QList<std::pair<QString, int>> pairs{{"A", 1}, {"B", 5}, {"C", 3}};
        sortByCountDescending(pairs);
        QCOMPARE(pairs.first().first, QString("B"));
        QCOMPARE(pairs.last().first, QString("A"));
    }
};

QTEST_GUILESS_MAIN(RelinkOrderingTest)
#include "tst_relinkordering.moc"
