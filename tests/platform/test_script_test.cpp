/*
 * Exercises the parser that turns a query string into a clock, timed keys and stops, and the two
 * calls that consume them as game time passes. Keys and stops come out sorted by time, and what is
 * taken leaves the script, so repeated calls move through it.
 */
#include <gtest/gtest.h>

#include "platform/web/dom/test_script.h"

TEST(TestScript, ReadsClockKeysAndStopsAmongOtherParameters) {
    const auto s = parse_test_script("?test&clock=43200.25&keys=910000:0.80,500:13,910000:65&stops=9,3&x=1");
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->clock);
    EXPECT_DOUBLE_EQ(*s->clock, 43200.25);
    ASSERT_EQ(s->keys.size(), 3u);
    EXPECT_EQ(s->keys[0].at, 500);
    EXPECT_EQ(s->keys[0].key, "\r");
    // A dot joins codes into one key: 0.80 is a zero byte and then P. Without the length 2 the
    // string would end at the zero byte.
    EXPECT_EQ(s->keys[1].key, std::string("\0P", 2));  // ties keep their order
    EXPECT_EQ(s->keys[2].key, "A");
    EXPECT_EQ(s->stops, (std::vector<GameTime>{3, 9}));
    EXPECT_FALSE(parse_test_script("test")->clock);
}

TEST(TestScript, MalformedParametersAreRefused) {
    for (const char* text : {"clock=", "clock=-1", "clock=1.", "clock=x", "keys=5", "keys=5:", "keys=5:256",
                             "keys=-5:13", "keys=5:1..2", "stops=1,,2", "stops=-3", "stops=7x"})
        EXPECT_FALSE(parse_test_script(text)) << text;
}

TEST(TestScript, StopsAreDueOnlyOnceTheWaitPassesThem) {
    auto s = *parse_test_script("stops=100,100,250&keys=100:13,101:27");
    EXPECT_FALSE(take_due_stop(s, 100));           // a wait that ends at 100 sees all that 100 draws
    EXPECT_EQ(take_due_stop(s, 101), 100);
    EXPECT_EQ(take_due_stop(s, 101), 100);
    EXPECT_FALSE(take_due_stop(s, 101));
    EXPECT_EQ(take_due_stop(s, 1000), 250);
    EXPECT_TRUE(take_due_keys(s, 99).empty());
    // Keys are due at their own time, while a stop needs a later one.
    EXPECT_EQ(take_due_keys(s, 100), (std::vector<std::string>{"\r"}));
    EXPECT_EQ(take_due_keys(s, 500), (std::vector<std::string>{"\x1b"}));
    EXPECT_TRUE(s.keys.empty());
}
