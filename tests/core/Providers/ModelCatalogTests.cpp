/*
 * Tests ModelCatalog::parse on model list bodies and ModelCatalog::fetch over HTTP. The parse
 * cases check each entry's id, name, structured flag and prompt price per million, which price
 * texts count as prices, and which bodies give an empty list or an error. fetch runs on its own
 * thread against a LoopbackHttpServer serving the same fixture file.
 */
#include "Providers/ModelCatalog.h"

#include "core/FixtureFiles.h"
#include "core/Providers/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <thread>

namespace qh {

// gtest calls PrintTo to show Entry values in failure messages. It sits in namespace qh so that
// argument-dependent lookup finds it.
void PrintTo(const ModelCatalog::Entry& entry, std::ostream* out)
{
    *out << entry.id.toStdString() << " \"" << entry.name.toStdString() << "\" "
         << (entry.promptPricePerMillion ? std::to_string(*entry.promptPricePerMillion) : "no price");
}

namespace {

TEST(ModelCatalog, ListsModelsWithStructuredOutputByName)
{
    const auto entries = ModelCatalog::parse(test::fixtureBytes(QStringLiteral("providers/models.json")));
    ASSERT_TRUE(entries.hasValue());
    // The entries in the order parse must give them. An entry may carry its id as its name
    // ("acme/no-name"), two entries may share a name, and a price may be missing, or negative as
    // for twin-1.
    const QList<ModelCatalog::Entry> expected = {
        { "acme/free", "Banana", true, std::nullopt },
        { "openai/gpt-4o", "OpenAI: GPT-4o", true, 2.5 },
        { "acme/twin-1", "Twin", true, -1.0 },
        { "acme/twin-2", "Twin", true, std::nullopt },
        { "acme/no-name", "acme/no-name", true, 3.0 },
        { "acme/lower", "apple", true, std::nullopt },
    };
    ASSERT_EQ(entries->size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        EXPECT_EQ((*entries)[i].id, expected[i].id);
        EXPECT_EQ((*entries)[i].name, expected[i].name);
        EXPECT_EQ((*entries)[i].supportsStructured, expected[i].supportsStructured);
        // Presence is asserted first, so the value comparison below runs only when both sides have
        // a price.
        ASSERT_EQ(
            (*entries)[i].promptPricePerMillion.has_value(), expected[i].promptPricePerMillion.has_value())
            << expected[i].id.toStdString();
        if (expected[i].promptPricePerMillion) {
            EXPECT_DOUBLE_EQ(*(*entries)[i].promptPricePerMillion, *expected[i].promptPricePerMillion);
        }
    }
}

TEST(ModelCatalog, ReadsPricesOnlyFromExactDecimalText)
{
    struct Case {
        const char* price;
        std::optional<double> perMillion;
    };
    // The text is a price per token and the result is per million, so "0.000003" and "3e-6" both
    // give 3.0. A trailing space, empty text, nan, inf, a comma decimal, a doubled sign or a hex
    // float give no price, yet the entry is still listed.
    const Case cases[] = { { "0.000003", 3.0 }, { "3e-6", 3.0 }, { "+0.000001", 1.0 }, { "0", 0.0 },
        { "0.000001 ", std::nullopt }, { "", std::nullopt }, { "nan", std::nullopt }, { "inf", std::nullopt },
        { "1,5", std::nullopt }, { "+-1", std::nullopt }, { "0x1p-3", std::nullopt } };
    for (const auto& c : cases) {
        const QByteArray body
            = R"({"data":[{"id":"a","supported_parameters":["response_format"],"pricing":{"prompt":")"
            + QByteArray(c.price) + "\"}}]}";
        const auto entries = ModelCatalog::parse(body);
        // Every case still yields exactly one entry; only its price varies.
        ASSERT_EQ(entries->size(), 1);
        const auto price = entries->first().promptPricePerMillion;
        ASSERT_EQ(price.has_value(), c.perMillion.has_value()) << c.price;
        if (price) {
            EXPECT_DOUBLE_EQ(*price, *c.perMillion) << c.price;
        }
    }
}

TEST(ModelCatalog, OtherShapesGiveAnEmptyListButBrokenJsonFails)
{
    // A body that parses but has no data array of objects gives an empty list, which value()
    // returns. Truncated JSON gives an error instead.
    for (const char* body :
        { R"({"error":{"message":"nope"}})", "[1,2]", R"({"data":{}})", R"({"data":[1]})" })
        EXPECT_EQ(ModelCatalog::parse(body).value().size(), 0) << body;
    EXPECT_FALSE(ModelCatalog::parse("{\"data\":[").hasValue());
}

TEST(ModelCatalog, FetchesTheListWithAPlainGet)
{
    test::LoopbackHttpServer server;
    server.enqueue(
        test::ScriptedReply::whole(200, test::fixtureBytes(QStringLiteral("providers/models.json"))));
    Expected<QList<ModelCatalog::Entry>, QString> entries = QList<ModelCatalog::Entry>();
    // fetch blocks, so it runs on a thread of its own that is joined before the checks read
    // entries.
    std::thread([&] {
        entries = ModelCatalog::fetch(CancellationToken::none(), server.url("/api/v1"));
    }).join();
    ASSERT_TRUE(entries.hasValue()) << entries.error().toStdString();
    EXPECT_EQ(entries->size(), 6);
    const auto sent = server.requests().first();
    EXPECT_EQ(sent.method, "GET");
    // fetch adds /models to the base URL's path.
    EXPECT_EQ(sent.path, "/api/v1/models");
    // No key is given, so no authorization header is expected.
    EXPECT_FALSE(sent.headers.contains("authorization"));
    EXPECT_TRUE(sent.body.isEmpty());
}

} // namespace
} // namespace qh
