/*
 * Tests Text::splitForCard, which returns the head shown on a card and, when there is more, the
 * rest. Plain text is kept whole while a single sentence is only a little over the word limit, and
 * is cut with an ellipsis when it runs well past it. Whole sentences fill the head up to the
 * limit. Structured text such as lists, code blocks and tables gets a short excerpt as the head,
 * while the rest carries the full original. Leading intro lines before a blank line become the
 * head on their own.
 */
#include "Support/CardTextSplit.h"
#include "Support/Text.h"
#include "core/TestWords.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace qh {
namespace {

using test::numberedWords;

using Split = std::pair<QString, std::optional<QString>>;

TEST(CardTextSplit, ShortTextsAndSingleSentences)
{
    const QString fiftyTwo = numberedWords(52);
    // Fifty-two words with no sentence end stay whole under Text::cardWords, so there is no rest.
    EXPECT_EQ(Text::splitForCard(fiftyTwo, Text::cardWords), Split(fiftyTwo, std::nullopt));

    const QString fiftyFive = numberedWords(55) + u'.';
    // A single 55-word sentence is over the limit of 42 but is still kept whole, with no rest.
    EXPECT_EQ(Text::splitForCard(fiftyFive, 42), Split(fiftyFive, std::nullopt));

    const QString seventy = numberedWords(70) + u'.';
    // At 70 words the lone sentence is cut after word 42 and marked with U+2026; the rest starts
    // at word 43 and keeps the final period.
    EXPECT_EQ(Text::splitForCard(seventy, 42),
        Split(numberedWords(42) + QString(QChar(0x2026)), numberedWords(70).section(u' ', 42) + u'.'));
}

TEST(CardTextSplit, SentencesFillTheHeadUpToTheLimit)
{
    const QString first
        = numberedWords(30, QStringLiteral("a")) + QStringLiteral(" in version 2. Still first, 3.5 too.");
    const QString second = numberedWords(20, QStringLiteral("b")) + u'.';
    // The "2." and "3.5" inside the first sentence are not sentence ends, so the head is that
    // whole sentence; adding the 20-word second sentence would pass 42, so that sentence becomes
    // the rest.
    const Split split = Text::splitForCard(first + u' ' + second, 42);
    EXPECT_EQ(split.first, first);
    EXPECT_EQ(split.second, second);

    // One sentence that is not cut but ends with a colon announces something not shown.
    const QString colon = numberedWords(55, QStringLiteral("c")) + u':';
    // A 55-word sentence kept whole but ending in a colon has the colon swapped for an ellipsis,
    // and there is still no rest.
    EXPECT_EQ(Text::splitForCard(colon, 42),
        Split(numberedWords(55, QStringLiteral("c")) + QChar(0x2026), std::nullopt));
}

TEST(CardTextSplit, StructuredTextsShowAnExcerpt)
{
    struct Case {
        QString text;
        QString head;
        bool restIsWhole;
    };
    const QString item1 = QStringLiteral("- ") + numberedWords(30, QStringLiteral("i"));
    const QString item2 = QStringLiteral("- ") + numberedWords(30, QStringLiteral("j"));
    QStringList code { QStringLiteral("```") };
    for (int i = 0; i < 14; ++i)
        code.append(QStringLiteral("x%1 = y + z").arg(i));
    const QString table = QStringLiteral("| a | b |\n|---|---|\n| %1 | %2 |")
                              .arg(numberedWords(30), numberedWords(30, QStringLiteral("v")));
    // The list case shows only the first item, without the intro line; the second case keeps its
    // intro followed by a blank line; the code case shows the opening fence and five statements,
    // closed by an added fence; under a heading, only the table is shown.
    const Case cases[] = {
        { QStringLiteral("Here are the options:\n") + item1 + u'\n' + item2, item1, true },
        { QStringLiteral("We could do this:\n- short item\n  continued here\n- ") + numberedWords(50),
            QStringLiteral("We could do this:\n\n- short item\n  continued here"), true },
        { code.join(u'\n'), QStringList { code.mid(0, 6).join(u'\n'), QStringLiteral("```") }.join(u'\n'),
            true },
        { QStringLiteral("## Costs\n") + table, table, true },
    };
    for (const Case& c : cases) {
        const Split split = Text::splitForCard(c.text, 42);
        EXPECT_EQ(split.first, c.head) << c.text.toStdString();
        // For every structured case the rest is the full original text, not just what follows the
        // head.
        EXPECT_EQ(split.second, std::optional<QString>(c.text)) << c.text.toStdString();
    }
}

TEST(CardTextSplit, IntroLinesBecomeTheHead)
{
    const QString body = QStringLiteral("## Details\n") + numberedWords(60, QStringLiteral("d"));
    const Split twoLines
        = Text::splitForCard(QStringLiteral("First line here.\nSecond line.\n\n") + body, 42);
    // Two short lines before a blank line form the head, and everything after the blank line, the
    // heading included, is the rest.
    EXPECT_EQ(twoLines, Split(QStringLiteral("First line here.\nSecond line."), body));

    const QString paragraph = numberedWords(50) + u'.';
    const QString more = numberedWords(20, QStringLiteral("m"));
    // A 51-word paragraph is kept whole as the head even past 42, and the text after the blank
    // line is the rest.
    EXPECT_EQ(Text::splitForCard(paragraph + QStringLiteral("\n\n") + more, 42), Split(paragraph, more));

    const QString lines = QStringLiteral("Plain opening line\n") + numberedWords(50, QStringLiteral("n"));
    // Leading spaces are ignored: indented text splits exactly like the same text without
    // indentation.
    EXPECT_EQ(Text::splitForCard(QStringLiteral("   ") + lines, 42), Text::splitForCard(lines, 42));
}

} // namespace
} // namespace qh
