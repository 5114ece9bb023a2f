/*
 * Tests SourceChunks, which splits a text into passages, caches them per text, and picks the
 * passages most relevant to a query. The expected spans show windows of at most 1800 characters,
 * counted as grapheme clusters, each overlapping the previous one by 160. A window ends just after
 * its last line feed when that line feed lies in the window's final 350 characters. Each passage
 * carries an id made from a SHA-256 digest and its span, and a coverage text that may start with a
 * page label taken from a "[p. N]" marker. The cache tests show it never holds more than
 * cacheLimit documents and that a text dropped from it is cut again with the same result.
 */
#include "Sources/SourceChunks.h"

#include "Support/Text.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>

namespace qh {
namespace {

QString repeated(const QString& unit, qsizetype times)
{
    return unit.repeated(times);
}

// A text of `length` letters with line feeds put at the given character positions.
QString lettersWithLineFeeds(qsizetype length, std::initializer_list<qsizetype> lineFeeds)
{
    // Every character is "x" except the line feeds, so only the line-feed positions decide where
    // windows end.
    QString text = repeated(u"x"_qs, length);
    for (qsizetype at : lineFeeds)
        text[at] = QLatin1Char('\n');
    return text;
}

QList<std::pair<qint64, qint64>> spans(const QList<SourceChunk>& passages)
{
    QList<std::pair<qint64, qint64>> result;
    for (const SourceChunk& passage : passages)
        result.append({ passage.start, passage.end });
    return result;
}

using Spans = QList<std::pair<qint64, qint64>>;

TEST(SourceChunks, ShortTextIsOnePassageWithIdAndCoverage)
{
    const QString text = repeated(u"a"_qs, 900);
    const auto passages = SourceChunks::chunks(text, false);
    ASSERT_EQ(passages.size(), 1);
    const QString digest
        = QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
    // The id is "source-", the first 16 hex digits of the SHA-256 of the UTF-8 text, then the
    // start and end offsets.
    EXPECT_EQ(passages[0].id, u"source-"_qs + digest.left(16) + u"-0-900"_qs);
    // The coverage counts from one, so the span 0 to 900 reads "1–900".
    EXPECT_EQ(passages[0].coverage, u"characters 1\u2013900 of 900 stored characters"_qs);
    EXPECT_EQ(passages[0].text, text);
}

TEST(SourceChunks, WindowsEndAtTheLastLineFeedNearTheirEnd)
{
    struct Case {
        const char* name;
        QString text;
        Spans expected;
    };
    const Case cases[] = {
        { "exactly one character too long", lettersWithLineFeeds(1801, {}), { { 0, 1800 }, { 1640, 1801 } } },
        { "line feed at the first reachable position", lettersWithLineFeeds(3000, { 1450 }),
            { { 0, 1451 }, { 1291, 3000 } } },
        { "line feed just out of reach", lettersWithLineFeeds(3000, { 1449 }),
            { { 0, 1800 }, { 1640, 3000 } } },
        { "the line feed nearest the end wins", lettersWithLineFeeds(3000, { 1500, 1700, 1799 }),
            { { 0, 1800 }, { 1640, 3000 } } },
        { "the line feed nearest the end wins, inner", lettersWithLineFeeds(3000, { 1500, 1700 }),
            { { 0, 1701 }, { 1541, 3000 } } },
        { "empty text", QString(), {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(spans(SourceChunks::chunks(c.text, false)), c.expected) << c.name;
}

TEST(SourceChunks, CountsCharactersAsGraphemeClusters)
{
    // Each unit is one character of several code units: a letter with two combining
    // marks, a family emoji and a carriage return with its line feed (which is not a
    // line feed of its own, so it never ends a window early).
    const QString units[]
        = { u"e\u0301\u0323"_qs, u"\U0001F468\u200D\U0001F469\u200D\U0001F467"_qs, u"\r\n"_qs };
    for (const QString& unit : units) {
        // 2000 units of several code units each are still 2000 characters, so the spans match
        // those of 2000 plain letters. The second passage runs from 1640 to 2000, which is 360
        // units.
        const QString text = repeated(unit, 2000);
        const auto passages = SourceChunks::chunks(text, false);
        ASSERT_EQ(spans(passages), (Spans { { 0, 1800 }, { 1640, 2000 } }));
        EXPECT_EQ(passages[0].text, repeated(unit, 1800));
        EXPECT_EQ(passages[1].text, repeated(unit, 360));
        EXPECT_EQ(passages[1].coverage, u"characters 1641\u20132000 of 2000 stored characters"_qs);
    }
}

TEST(SourceChunks, TruncatedDocumentsHaveTheirOwnEntryAndSayItInCoverage)
{
    const QString text = u"Only a little text, cut from something longer."_qs;
    const auto plain = SourceChunks::chunks(text, false);
    const auto cut = SourceChunks::chunks(text, true);
    ASSERT_EQ(cut.size(), 1);
    // Cutting keeps the same id, and the two truncation flags are cached separately, so both
    // isCached calls hold.
    EXPECT_EQ(cut[0].id, plain[0].id);
    EXPECT_EQ(cut[0].coverage, plain[0].coverage + u"; stored document itself was truncated"_qs);
    EXPECT_TRUE(SourceChunks::isCached(text, false));
    EXPECT_TRUE(SourceChunks::isCached(text, true));
}

TEST(SourceChunks, PageLabelComesFromTheFirstMarkerInThePassage)
{
    struct Case {
        QString text;
        const char* prefix;
    };
    const Case cases[] = {
        { u"end of page two\n[p. 3]\npage three"_qs, "page 3, " },
        { u"[p. +7]\nx"_qs, "page 7, " },
        { u"[p. -2] odd"_qs, "page -2, " },
        { u"[p. 12"_qs, "page 12, " }, // no closing bracket: the rest is the number
        { u"[p. x]\n[p. 4]"_qs, "" }, // only the first marker counts
        { u"[p. ]"_qs, "" },
        { u"[p.3]"_qs, "" },
        { u"no marker here"_qs, "" },
    };
    for (const Case& c : cases) {
        const auto passages = SourceChunks::chunks(c.text, false);
        ASSERT_EQ(passages.size(), 1);
        const QString expected = QString::fromUtf8(c.prefix)
            + u"characters 1\u2013%1 of %1 stored characters"_qs.arg(Text::characterCount(c.text));
        EXPECT_EQ(passages[0].coverage, expected) << c.text.toStdString();
    }
}

TEST(SourceChunks, APassageInsideALongPageHasNoLabel)
{
    // 5007 characters give windows 0–1800, 1640–3440 and 3280–5007. Only the first of these
    // contains the marker.
    const QString text = u"[p. 1]\n"_qs + repeated(u"y"_qs, 5000);
    const auto passages = SourceChunks::chunks(text, false);
    ASSERT_GE(passages.size(), 3);
    EXPECT_TRUE(passages[0].coverage.startsWith(u"page 1, "_qs));
    EXPECT_TRUE(passages[1].coverage.startsWith(u"characters "_qs));
}

TEST(SourceChunks, TheCacheEmptiesWhenFullAndCutsAgainAfterwards)
{
    const QString first = u"the first of many documents"_qs;
    const auto original = SourceChunks::chunks(first, false);
    // Filling the cache with cacheLimit other documents is enough to push the first one out.
    for (int i = 0; i < SourceChunks::cacheLimit; ++i) {
        SourceChunks::chunks(u"filler document %1"_qs.arg(i), false);
        EXPECT_LE(SourceChunks::cachedDocumentCount(), SourceChunks::cacheLimit);
    }
    EXPECT_FALSE(SourceChunks::isCached(first, false));
    // Cutting again gives passages equal to the first cut and stores the text once more.
    EXPECT_EQ(SourceChunks::chunks(first, false), original);
    EXPECT_TRUE(SourceChunks::isCached(first, false));
}

// One line of `length` characters that starts with the words and is padded with filler,
// sized so that each line ends exactly one passage.
QString line(const QString& words, qsizetype length)
{
    // The filler is cut to length − 1 characters and the line feed is added, so the line is
    // exactly length characters long.
    return (words + u" "_qs + repeated(u"zzzz "_qs, length)).left(length - 1) + u"\n"_qs;
}

// Four passages, each about one subject: "harbour", "glacier", "harbour" again, "orchard".
QString fourSubjects()
{
    // The lines total 6100 characters. They give the spans 0–1600, 1440–3100, 2940–4600 and
    // 4440–6100, each ending at the line feed of one subject line.
    return line(u"harbour harbour"_qs, 1600) + line(u"glacier"_qs, 1500) + line(u"harbour"_qs, 1500)
        + line(u"orchard orchard"_qs, 1500);
}

TEST(SourceChunks, RelevantPassagesAreTheBestScoredInDocumentOrder)
{
    const QString text = fourSubjects();
    ASSERT_EQ(SourceChunks::chunks(text, false).size(), 4);
    const auto starts = [](const QList<SourceChunk>& passages) {
        QList<qint64> result;
        for (const SourceChunk& passage : passages)
            result.append(passage.start);
        return result;
    };
    const QList<qint64> all = starts(SourceChunks::chunks(text, false));
    struct Case {
        const char* query;
        int count;
        QList<qint64> expected;
    };
    // "Harbours" and "harbour" count as one word and "and" counts for nothing. So passages 0 and 3
    // score 2, passage 2 scores 1, and passage 1 scores 0.
    const Case cases[] = {
        { "Harbours and orchards", 2, { all[0], all[3] } }, // two hits each beat one
        { "harbour", 2, { all[0], all[2] } },
        { "orchard glacier", 3, { all[0], all[1], all[3] } }, // the tie at 0 goes to the earliest
        { "the and of", 2, { all[0], all[1] } }, // no tokens: every score is 0
        { "glacier", 0, { all[1] } },
        { "glacier", -5, { all[1] } },
        { "anything", 10, all },
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            starts(SourceChunks::relevant(QString::fromUtf8(c.query), text, false, c.count)), c.expected)
            << c.query << " " << c.count;
    // An empty text has no passages, so there is nothing to rank.
    EXPECT_TRUE(SourceChunks::relevant(u"harbour"_qs, QString(), false, 3).isEmpty());
}

} // namespace
} // namespace qh
