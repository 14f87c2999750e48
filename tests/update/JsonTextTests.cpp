// What JSON text the update checker hands to the framework's reader: the bounds
// on members and values, counted as the reader would meet them.
#include "UpdateTestSupport.h"

#include "update/JsonText.h"

#include <thread>

namespace
{
// `count` members "k0": 0, "k1": 0, ... of one object.
juce::String objectOf (int count, const juce::String& value = "0")
{
    juce::StringArray members;

    for (int i = 0; i < count; ++i)
        members.add ("\"k" + juce::String (i) + "\": " + value);

    // For example, objectOf (2) gives {"k0": 0, "k1": 0}.
    return "{" + members.joinIntoString (", ") + "}";
}

// An array of `count` items.
juce::String arrayOf (int count, const juce::String& item = "0")
{
    juce::StringArray items;

    for (int i = 0; i < count; ++i)
        items.add (item);

    // For example, arrayOf (3) gives [0,0,0], with no spaces.
    return "[" + items.joinIntoString (",") + "]";
}

struct BoundCase
{
    const char* label;
    juce::String text;
    bool safe;
};

// Small limits, so each case shows what counts.
constexpr hvupdate::JsonLimits small { 8, 3, 10 };

TEST (JsonText, MembersCountPerObjectAndValuesCountInAll)
{
    // With the small limits, members top out at 3 per object and values at 10 in all. {"a": [1, 2,
    // 3, 4], "b": [5, 6, 7]} counts one object, two arrays and 7 items, which makes 10. arrayOf
    // (10, "[]") makes 11. "- 2" is one value. The escaped-quote row is a single text, so it holds
    // only 2 values.
    const BoundCase cases[] = {
        { "3 members", objectOf (3), true },
        { "4 members", objectOf (4), false },
        { "3 members in each of two objects", "[" + objectOf (3) + ", " + objectOf (3) + "]", true },
        { "a nested object's members are its own", R"({"a": {"x": 1, "y": 2, "z": 3}, "b": 1, "c": 2})", true },
        { "4 members, one of them nested", R"({"a": {"x": 1}, "b": 1, "c": 2, "d": 3})", false },
        { "an empty object", "{}", true },
        { "10 values: the array and 9 items", arrayOf (9), true },
        { "11 values", arrayOf (10), false },
        { "an object and its member values count, not the names", R"({"a": [1, 2, 3, 4], "b": [5, 6, 7]})", true },
        { "one item more", R"({"a": [1, 2, 3, 4], "b": [5, 6, 7, 8]})", false },
        { "each nested array counts", updatetest::nestedArrays (8), true },
        { "nested arrays around 3 items", updatetest::nestedArrays (7, "1, 2, 3"), true },
        { "nested arrays around 4 items", updatetest::nestedArrays (7, "1, 2, 3, 4"), false },
        { "empty arrays count", arrayOf (10, "[]"), false },
        { "literals, texts and negative numbers count", R"([true, false, null, "t", 't', -1, - 2, 1.5e3, 0])", true },
        { "one more literal", R"([true, false, null, "t", 't', -1, - 2, 1.5e3, 0, null])", false },
        { "commas and brackets inside texts do not", R"(["a, b, c", "{\"d\": [1, 2, 3]}", 'e, [f]'])", true },
        { "an escaped quote does not end a text", R"(["a\", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10"])", true },
        { "a member name with commas", R"({"a, b, c, d": 1})", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        EXPECT_EQ (hvupdate::isSafeJsonText (c.text, small), c.safe) << c.text;
        // A parse gives void exactly when the check refuses the text, so the two never disagree.
        EXPECT_EQ (hvupdate::parseJsonText (c.text, small).isVoid(), ! c.safe);
    }
}

TEST (JsonText, DefaultBoundsTakeTheMostMembersAndValuesAndNoMore)
{
    using hvupdate::maxJsonMembers;
    using hvupdate::maxJsonValues;

    // arrayOf (n).substring (1) drops the "[" and leaves n items and "]". So "the most values,
    // partly in members" counts 1 outer array, maxJsonMembers + 1 for the object, and
    // maxJsonValues − maxJsonMembers − 2 items, which is exactly maxJsonValues.
    const BoundCase cases[] = {
        { "the most members", objectOf (maxJsonMembers), true },
        { "one member more", objectOf (maxJsonMembers + 1), false },
        { "the most values", arrayOf (maxJsonValues - 1), true },
        { "one value more", arrayOf (maxJsonValues), false },
        { "the most members in as many objects as fit",
          arrayOf (maxJsonValues / (maxJsonMembers + 1), objectOf (maxJsonMembers)), true },
        { "the most values, partly in members",
          "[" + objectOf (maxJsonMembers) + ", " + arrayOf (maxJsonValues - maxJsonMembers - 2).substring (1), true },
        { "one value more, partly in members",
          "[" + objectOf (maxJsonMembers) + ", " + arrayOf (maxJsonValues - maxJsonMembers - 1).substring (1), false },
        // 80,000 product keys fit in well under 1 MiB.
        { "a feed of 80,000 products", "{\"schema\": 1, \"products\": " + objectOf (80000) + "}", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // Without limits given, the default bounds apply.
        EXPECT_EQ (hvupdate::isSafeJsonText (c.text), c.safe);

        if (c.safe)
        {
            // Safe texts are also read by the framework's own parser.
            EXPECT_TRUE (juce::JSON::parse (c.text).isObject());
        }
    }
}

// The framework's reader recurses once per level; the text at every bound at
// once is read on a thread with a small stack, and the refusals never reach it.
TEST (JsonText, TextAtAllBoundsIsReadOnASmallStack)
{
    using hvupdate::maxJsonDepth;

    // Here maxJsonDepth − 2 objects, an array and the inner object make maxJsonDepth levels.
    // Values total (D − 2) + 1 + (M + 1) + (V − M − D) = V, so every bound is met at once.
    const auto deepest = juce::String::repeatedString ("{\"a\": ", maxJsonDepth - 2) + "[" + objectOf (hvupdate::maxJsonMembers)
                       + "," + arrayOf (hvupdate::maxJsonValues - hvupdate::maxJsonMembers - maxJsonDepth).substring (1)
                       + juce::String::repeatedString ("}", maxJsonDepth - 2);
    // Respectively: one level too deep, a million levels, too many members, and too many values.
    const juce::String refused[] = {
        juce::String::repeatedString ("{\"a\": ", maxJsonDepth + 1) + "1" + juce::String::repeatedString ("}", maxJsonDepth + 1),
        updatetest::nestedArrays (1000000),
        objectOf (100000),
        arrayOf (1000000),
    };

    struct Outcome
    {
        bool deepestRead = false;
        int refusalsRead = 0;
    } outcome;

    class SmallStack : public juce::Thread
    {
    public:
        // A 128 KiB stack.
        SmallStack (std::function<void()> work) : juce::Thread ("small stack", 128 * 1024), job (std::move (work)) {}
        // After a failed wait too: the job must outlive the thread that runs it.
        ~SmallStack() override { stopThread (-1); }
        void run() override { job(); }

    private:
        std::function<void()> job;
    };

    // Captures by reference. The outcome and texts outlive the thread because of the wait in the
    // destructor.
    SmallStack thread ([&] {
        const auto value = hvupdate::parseJsonText (deepest);
        outcome.deepestRead = value.isObject();

        for (const auto& text : refused)
            if (! hvupdate::parseJsonText (text).isVoid())
                ++outcome.refusalsRead;
    });

    ASSERT_TRUE (thread.startThread());
    // Waits up to 60 seconds for the job to finish.
    ASSERT_TRUE (thread.waitForThreadToExit (60000));
    EXPECT_TRUE (outcome.deepestRead);
    EXPECT_EQ (outcome.refusalsRead, 0);
    // The deepest text also passes the check with the default bounds.
    EXPECT_TRUE (hvupdate::isSafeJsonText (deepest));
}
} // namespace
