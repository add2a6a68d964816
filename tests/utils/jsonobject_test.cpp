/*
 * Two record types declare their fields once in setFields, and JSONObject reads, writes, resets
 * and scales them through that list. Most tests parse a text into Outer and compare str() with an
 * exact string, so field order, number format and the omission of defaults are all checked
 * together. The ParseJSON tests cover the layer below: the nesting limit, the measuring of a
 * text's shape and the parsing of chosen members.
 */
#include "utils/jsonobject.h"

#include <limits>
#include <locale>

#include <gtest/gtest.h>

namespace {

struct Inner : JSONObject<Inner> {
    int64_t posTicks = 0;

    bool inited() const { return posTicks != 0; }
    // A required field is written even at its default, which is why a part with posTicks 0 still
    // shows up inside a list.
    static void setFields(auto& fields) { fields.required("posTicks", &Inner::posTicks); }
};

struct Outer : JSONObject<Outer> {
    int id = 7;
    int durTicks = -1;
    int64_t big = 0;
    float level = 1;
    double time = 0;
    bool flag = false;
    std::string text;
    std::vector<int> numbers;
    Inner part;
    std::vector<Inner> parts;
    nlohmann::json free;

    static void setFields(auto& fields) {
        fields.required("id", &Outer::id);
        fields.optional("durTicks", &Outer::durTicks);
        fields.optional("big", &Outer::big);
        fields.optional("level", &Outer::level);
        fields.optional("time", &Outer::time);
        fields.optional("flag", &Outer::flag);
        fields.optional("text", &Outer::text);
        fields.optional("numbers", &Outer::numbers);
        fields.optional("part", &Outer::part);
        fields.optional("parts", &Outer::parts);
        fields.optional("free", &Outer::free);
    }
};

// The values are picked to expose lossy paths. 9007199254740993 is 2^53 + 1, which a double can't
// hold, so big must stay an integer throughout. 0.1 has to come back without the extra digits of a
// float, while the number inside free keeps its nine digits.
const std::string Full =
    R"({"id":1,"durTicks":5,"big":9007199254740993,"level":0.1,"time":1e-05,"flag":true,)"
    R"("text":"\"\\\t\u001bé","numbers":[1,-2],"part":{"posTicks":3},)"
    R"("parts":[{"posTicks":0},{"posTicks":-3}],"free":{"a":[0.123456789]}})";

// From a value that is taken, and freed as it is read.
Outer parsed(const std::string& text) {
    Outer record;
    record.parse(utils::parseJSON(text));
    return record;
}

// From a value that stays as it was.
Outer parsedKept(const std::string& text) {
    const nlohmann::json value = utils::parseJSON(text);
    Outer record;
    record.parse(value);
    return record;
}

TEST(JSONObject, WritesWhatItRead) {
    EXPECT_EQ(parsed(Full).str(), Full);
    EXPECT_EQ(parsedKept(Full).str(), Full);
    // The comparison is exact, so level has to be serialized as the double 0.1 and not as the
    // widened float 0.1f, which differs from it.
    EXPECT_EQ(parsed(Full).serialize(), nlohmann::json::parse(Full));
    static_assert(sizeof(Inner) == sizeof(int64_t), "A record carries no field map of its own");
}

TEST(JSONObject, AFieldThatDoesNotFitTakesItsDefault) {
    // Fractions are cut toward zero before the range check: -2.9 gives -2, and -2147483648.5 still
    // fits an int. Booleans count as numbers for int and float, but not for int64_t and double.
    // One bad element drops the whole list of numbers, whereas in a list of records it becomes a
    // default record and keeps its place.
    const std::pair<const char*, const char*> cases[] = {
        {"[1]", R"({"id":7})"},
        {R"({"id":"1","flag":1,"text":5,"level":null,"time":2})", R"({"id":7,"time":2})"},
        {R"({"id":-2.9,"durTicks":true,"big":true,"level":false,"time":true})",
         R"({"id":-2,"durTicks":1,"level":0})"},
        {R"({"id":2147483648,"big":9223372036854775808,"level":1e39})", R"({"id":7})"},
        {R"({"id":-2147483648.5,"big":1e19,"level":1234567})", R"({"id":-2147483648,"level":1.23457e+06})"},
        {R"({"numbers":[1,"2"],"parts":{"posTicks":1},"part":4})", R"({"id":7})"},
        {R"({"parts":[1,{"posTicks":2}]})", R"({"id":7,"parts":[{"posTicks":0},{"posTicks":2}]})"},
    };
    for (const auto& [text, expected] : cases) {
        // Both records start out full, so a field that parse leaves untouched would show up in the
        // output.
        Outer taken = parsed(Full);
        taken.parse(utils::parseJSON(text));
        EXPECT_EQ(taken.str(), expected) << text;
        Outer kept = parsed(Full);
        const nlohmann::json value = utils::parseJSON(text);
        kept.parse(value);
        EXPECT_EQ(kept.str(), expected) << text;
    }
}

TEST(JSONObject, ResetAndNumbersThatAreNotFiniteGiveDefaults) {
    Outer record = parsed(Full);
    record.reset();
    record.level = std::numeric_limits<float>::quiet_NaN();
    record.time = std::numeric_limits<double>::infinity();
    EXPECT_EQ(record.str(), R"({"id":7})");
}

TEST(JSONObject, WritesNumbersAlikeUnderAnyLocale) {
    // Commas for points and thousands, as in many languages.
    struct CommaPunct : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };
    // The locale owns the facet and deletes it. Reading and writing both happen before the
    // previous locale returns, so each has to ignore the commas and the grouping.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
    const std::string text = parsed(Full).str();
    std::locale::global(previous);
    EXPECT_EQ(text, Full);
}

TEST(JSONObject, ScalesOnlyTicksThatAreSet) {
    Outer record = parsed(R"({"id":2,"numbers":[2],"part":{"posTicks":3},"parts":[{"posTicks":-3}]})");
    // 3 * 2.5 = 7.5 is cut to 7, and -3 becomes -7, so negative ticks do scale. The unset durTicks
    // has to stay at -1: as -2 it would appear in the text.
    record.updateTicks(2.5);
    EXPECT_EQ(record.str(), R"({"id":2,"numbers":[2],"part":{"posTicks":7},"parts":[{"posTicks":-7}]})");
}

TEST(ParseJSON, RefusesDeepNesting) {
    const auto nested = [](size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_NO_THROW(utils::parseJSON(nested(512)));
    EXPECT_THROW(utils::parseJSON(nested(513)), std::exception);
    // The string here is one escaped backslash and ends at the second quote, so the brackets after
    // it count: 1 + 512 levels are too many. In the next text the quote is escaped, and the 600
    // brackets are mere characters of a string.
    EXPECT_THROW(utils::parseJSON(R"(["\\",)" + nested(512) + "]"), std::exception);
    EXPECT_NO_THROW(utils::parseJSON(R"(["\")" + std::string(600, '[') + "\"]"));
}

TEST(ParseJSON, MeasuresATextThatArrivesInPieces) {
    const std::string text = R"({"a":[1,{"b":"x\"[,:"},[]],"\\":{"c":[2,3]}})";
    const utils::JSONShape whole = utils::measureJSON(text);
    // Ten values: the root, the list under a with its 1, object, string and empty list, then the
    // object under the backslash key, its list, 2 and 3. Keys count as members only.
    EXPECT_EQ(std::tuple(whole.depth, whole.values, whole.members), std::tuple(3, 10, 4));
    // The splits include both ends, where one piece is empty, and the middle of each escape, so
    // the state of a string has to carry over between pieces.
    for (size_t split = 0; split <= text.size(); ++split) {
        utils::JSONMeasure measure;
        measure.add(std::string_view(text).substr(0, split));
        measure.add(std::string_view(text).substr(split));
        const utils::JSONShape shape = measure.shape();
        EXPECT_EQ(std::tuple(shape.depth, shape.values, shape.members), std::tuple(3, 10, 4)) << split;
    }
}

TEST(ParseJSON, BuildsOnlyTheMembersAskedFor) {
    // The choice applies to the outermost members only: b inside a stays. A skipped member still
    // has to be well formed, as the next check shows.
    EXPECT_EQ(utils::parseJSONMembers(R"({"a":{"a":1,"b":2},"b":[3],"c":4})", {"a", "c"}).dump(),
              R"({"a":{"a":1,"b":2},"c":4})");
    EXPECT_THROW(utils::parseJSONMembers(R"({"a":1,"b":[})", {"a"}), std::exception);
    EXPECT_THROW(utils::parseJSONMembers(std::string(513, '[') + std::string(513, ']'), {"a"}),
                 std::exception);
}

} // namespace
