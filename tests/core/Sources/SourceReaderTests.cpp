/*
 * Checks how SourceReader::links finds web addresses in free text: which words count as addresses,
 * how bare domains gain an https scheme, and how trailing punctuation and enclosing brackets are
 * dropped. It also checks that a repeat differing only in scheme, host letter case or a trailing
 * slash is dropped, and which entries survive a cap on the count.
 */
#include "Sources/SourceReader.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

// Turns the returned URLs into strings so expectations can be written as plain text.
QStringList texts(const QList<QUrl>& urls)
{
    QStringList result;
    for (const QUrl& url : urls)
        result.append(url.toString());
    return result;
}

TEST(SourceReaderLinks, FindsAddressesInTextOrder)
{
    struct Case {
        const char* text;
        QStringList expected;
    };
    const Case cases[] = {
        { "See https://example.com/a, www.site.org and docs.python.org/3/tutorial.",
            { "https://example.com/a", "https://www.site.org", "https://docs.python.org/3/tutorial" } },
        { "Mail bob@example.com or bob.smith@mail.example.org", {} },
        { "Once http://example.com/ and again https://EXAMPLE.com", { "http://example.com/" } },
        { "(see https://en.example.org/wiki/Thing_(idea)) and [also example.net]",
            { "https://en.example.org/wiki/Thing_(idea)", "https://example.net" } },
        { "Unknown endings like notes.txt or example.zz stay text", {} },
        { "Other schemes ftp://files.example.com are not web links", {} },
        { "A label in a domain-like word: sub-domain.example.co.uk/path?q=1!",
            { "https://sub-domain.example.co.uk/path?q=1" } },
        { "", {} },
    };
    // Each case runs with a cap of 4; the text is streamed on failure to name the case.
    for (const Case& c : cases)
        EXPECT_EQ(texts(SourceReader::links(QString::fromUtf8(c.text), 4)), c.expected) << c.text;
}

TEST(SourceReaderLinks, KeepsTheFirstAndTheLastWhenThereAreTooMany)
{
    const QString text = u"a.com b.com c.com d.com e.com f.com"_qs;
    // With six addresses and a cap of 4, the first is kept and the last three fill the rest: a,
    // then d, e, f.
    EXPECT_EQ(texts(SourceReader::links(text, 4)),
        (QStringList { "https://a.com", "https://d.com", "https://e.com", "https://f.com" }));
    EXPECT_EQ(texts(SourceReader::links(text, 1)), (QStringList { "https://a.com" }));
    // A cap of 1 or 0 still yields the first address, so a text with an address never gives an
    // empty list.
    EXPECT_EQ(texts(SourceReader::links(text, 0)), (QStringList { "https://a.com" }));
}

} // namespace
} // namespace qh
