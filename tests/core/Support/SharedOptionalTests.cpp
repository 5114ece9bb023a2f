/*
 * Checks SharedOptional, an optional whose copies share one value until a holder changes it, when
 * only one holder gets its own copy. A value held by a single holder changes in place. It compares
 * like std::optional, by value and by absence, and throws std::bad_optional_access when an empty
 * one is read. As a JSON field it acts like std::optional: absent is not written, an empty list is
 * written and read back, null reads as absent, and a wrong type fails with the key in the error
 * path.
 */
#include "Support/Json.h"
#include "Support/SharedOptional.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

struct Pouch {
    QString label;
    SharedOptional<QList<QString>> items;

    bool operator==(const Pouch&) const = default;

    template<class V>
    void describe(V& v)
    {
        v("label", label);
        v("items", items);
    }
};

TEST(SharedOptional, CopiesShareUntilOneChanges)
{
    SharedOptional<QList<QString>> first = QList<QString> { "a", "b" };
    const SharedOptional<QList<QString>> second = first;
    // std::as_const selects read-only access, so taking the address cannot itself count as a
    // change and split the holders.
    EXPECT_EQ(&*std::as_const(first), &*std::as_const(second)) << "a copy shares the value";

    // Writing through the non-const arrow while the value is shared gives `first` its own copy
    // before the append.
    first->append("c");
    EXPECT_EQ(*second, (QList<QString> { "a", "b" })) << "the other holder keeps its value";
    EXPECT_EQ(*first, (QList<QString> { "a", "b", "c" }));
    EXPECT_NE(first, second);

    SharedOptional<QList<QString>> alone = QList<QString> { "x" };
    const QList<QString>* before = &*std::as_const(alone);
    alone->append("y");
    EXPECT_EQ(&*std::as_const(alone), before) << "a sole holder changes in place";
}

TEST(SharedOptional, ComparesValuesAndAbsence)
{
    const SharedOptional<int> none;
    const SharedOptional<int> three = 3;
    const SharedOptional<int> otherThree = 3;
    EXPECT_EQ(three, otherThree);
    EXPECT_NE(three, none);
    EXPECT_EQ(none, std::nullopt);
    EXPECT_EQ(none, SharedOptional<int>());
    EXPECT_EQ(none.value_or(7), 7);
    // Reading the value of an empty one throws, as std::optional does.
    EXPECT_THROW((void)none.value(), std::bad_optional_access);
    EXPECT_EQ(three.toOptional(), std::optional<int>(3));
}

TEST(SharedOptional, ReadsAndWritesLikeAnOptionalField)
{
    Pouch pouch;
    pouch.label = "p";
    // Keys come out sorted, so "items" precedes "label" once it is present.
    EXPECT_EQ(Json::encode(pouch).value(), R"({"label":"p"})") << "absent is not written";

    pouch.items = QList<QString> {};
    EXPECT_EQ(Json::encode(pouch).value(), R"({"items":[],"label":"p"})") << "empty differs from absent";
    EXPECT_EQ(Json::decode<Pouch>(R"({"items":[],"label":"p"})").value(), pouch);

    const auto fromNull = Json::decode<Pouch>(R"({"items":null,"label":"p"})");
    ASSERT_TRUE(fromNull.hasValue());
    EXPECT_FALSE(fromNull->items.has_value()) << "null reads as absent";

    const auto wrongType = Json::decode<Pouch>(R"({"items":"x","label":"p"})");
    ASSERT_FALSE(wrongType.hasValue());
    // The failure's path names the field whose JSON had the wrong type.
    EXPECT_TRUE(wrongType.error().path().contains("items"));
}

} // namespace
} // namespace qh
