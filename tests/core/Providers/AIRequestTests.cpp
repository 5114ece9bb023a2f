/*
 * Checks AIRequest's defaults and its shared boxes. Copies of a request share one CitationBox and
 * one context-receipt box, while separately built requests each get their own. The receipt tests
 * pin down the order effectiveContextReceipt prefers: the boxed value before the request's own
 * field. CitationBox is also tested for keeping the first citation of each exact URL string and
 * for taking concurrent additions.
 */
#include "Providers/AIRequest.h"

#include "core/Providers/ProviderTestPrinters.h"

#include <gtest/gtest.h>

#include <thread>

namespace qh {
namespace {

AIRequest sampleRequest()
{
    // Built with 4000 max tokens and temperature 0.9; the remaining fields keep their defaults,
    // which the first test checks.
    return AIRequest("system", "user", "deal", QJsonObject { { "type", "object" } }, 4000, 0.9);
}

WebCitation citedPage(const char* url, const char* title = "")
{
    // Citations built here differ only by URL and title, with the trailing optionals left empty,
    // so equality turns on those two.
    return WebCitation { url, title, "content", std::nullopt, std::nullopt };
}

TEST(AIRequest, StartsWithItsDefaultsAndAnEmptyBox)
{
    const AIRequest request = sampleRequest();
    EXPECT_EQ(request.maxTokens, 4000);
    EXPECT_EQ(request.temperature, 0.9);
    EXPECT_FALSE(request.webSearch);
    EXPECT_EQ(request.webResults, 5);
    EXPECT_FALSE(request.linkedURLs.has_value());
    EXPECT_TRUE(request.citations().all().isEmpty());
}

TEST(AIRequest, CopiesShareTheCitationBoxButSeparateRequestsDoNot)
{
    const AIRequest original = sampleRequest();
    // The copy is const, yet it can still add to the shared box, so citations() hands back a box
    // that accepts additions through a const request.
    const AIRequest copy = original;
    copy.citations().add(citedPage("https://a.example"));
    EXPECT_EQ(original.citations().all(), QList<WebCitation> { citedPage("https://a.example") });

    const AIRequest other = sampleRequest();
    EXPECT_TRUE(other.citations().all().isEmpty());
}

ContextReceipt receiptFor(const char* request)
{
    ContextReceipt receipt;
    receipt.operation = ContextOperation::Explore;
    receipt.currentRequest = QString::fromLatin1(request);
    receipt.tokenBudget = 6000;
    return receipt;
}

TEST(AIRequest, TheBoxedReceiptWinsOverTheRequestsOwn)
{
    const ContextReceipt r = receiptFor("R");
    const ContextReceipt s = receiptFor("S");
    AIRequest request = sampleRequest();
    EXPECT_FALSE(request.effectiveContextReceipt().has_value());

    request.setContextReceipt(r);
    EXPECT_EQ(request.effectiveContextReceipt(), r);
    // Setting the box overrides the request's own receipt for effectiveContextReceipt without
    // touching contextReceipt. Clearing the box falls back to the own value r.
    request.contextReceiptBox().set(s);
    EXPECT_EQ(request.effectiveContextReceipt(), s);
    EXPECT_EQ(request.contextReceipt(), r);
    request.contextReceiptBox().set(std::nullopt);
    EXPECT_EQ(request.effectiveContextReceipt(), r);

    // Clearing the request's own receipt also clears the box, so no receipt is left to be
    // effective.
    request.setContextReceipt(std::nullopt);
    EXPECT_FALSE(request.contextReceiptBox().current().has_value());
    EXPECT_FALSE(request.effectiveContextReceipt().has_value());
}

TEST(AIRequest, SettingTheReceiptOnACopyReachesTheOriginalOnlyThroughTheBox)
{
    const AIRequest original = sampleRequest();
    AIRequest copy = original;
    // setContextReceipt on the copy writes the shared box, so the original sees the receipt as
    // effective while its own field stays empty.
    copy.setContextReceipt(receiptFor("R"));
    EXPECT_EQ(original.effectiveContextReceipt(), receiptFor("R"));
    EXPECT_FALSE(original.contextReceipt().has_value());
    EXPECT_FALSE(sampleRequest().effectiveContextReceipt().has_value());
}

TEST(CitationBox, KeepsTheFirstCitationOfEachExactAddress)
{
    CitationBox box;
    box.add(citedPage("https://a.example", "first"));
    box.add(citedPage("https://b.example"));
    box.add(citedPage("https://a.example", "second"));
    box.add(citedPage("https://a.example/"));
    // Only exact string matches count as duplicates: a trailing slash or a different letter case
    // makes a new entry, and a later title never replaces the first.
    box.add(citedPage("https://A.example"));
    const QList<WebCitation> expected = { citedPage("https://a.example", "first"),
        citedPage("https://b.example"), citedPage("https://a.example/"), citedPage("https://A.example") };
    EXPECT_EQ(box.all(), expected);
}

TEST(CitationBox, TakesAdditionsFromSeveralThreads)
{
    CitationBox box;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&box] {
            for (int i = 0; i < 200; ++i)
                box.add(citedPage(qPrintable(QStringLiteral("https://x.example/%1").arg(i))));
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Four threads each add the same 200 URLs, so 800 additions must collapse to exactly 200
    // entries, with none lost or doubled under contention.
    EXPECT_EQ(box.all().size(), 200);
}

} // namespace
} // namespace qh
