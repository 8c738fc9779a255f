/*
 * Checks that CommandLine::Split cuts a line into arguments by the Windows quoting rules and that
 * QuoteArgument is its inverse for a single argument. Two tables fix the exact result for chosen
 * lines and arguments. The property tests then build random arguments, quote them, append them to
 * a line and split it again, expecting the same bytes back. Text is treated as code page 936,
 * where a backslash byte can be the second half of a character.
 */
#include "platform/CommandLine.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;

// `line` is a std::string and not a char pointer, so a row can carry a NUL byte with an explicit
// length.
struct SplitRow {
    const char* name;
    std::string line;
    Args expected;
};

// A code page 936 character whose trail byte is a backslash.
const std::string kTrailBackslash = "\x81\x5c";

// Backslashes count only before a quote: each pair gives one, and an odd one left over makes the
// quote literal. Three and a quote give \" while two and a quote give one backslash and toggle
// quoting. Inside quotes a doubled quote gives one: in """a""" the first opens, the next two give
// a quote, and after the a two more give a quote and the last closes. The program name follows a
// simpler rule, where quotes only toggle and a backslash never escapes.
const SplitRow kSplitRows[] = {
    {"EmptyLine", "", {}},
    {"OnlyBlanksAndTabs", " \t  ", {}},
    {"ProgramAlone", "prog", {"prog"}},
    {"LeadingBlanksSkipped", "  \tprog a", {"prog", "a"}},
    {"BlanksAndTabsSeparate", "prog a\tb   c \t", {"prog", "a", "b", "c"}},
    {"QuotesKeepBlanks", "prog \"a  b\" d", {"prog", "a  b", "d"}},
    {"TabInsideQuotes", "prog \"a\tb\"", {"prog", "a\tb"}},
    {"QuotesInsideAnArgument", "prog a\"b c\"d", {"prog", "ab cd"}},
    {"EmptyQuotedArgument", "prog \"\" x", {"prog", "", "x"}},
    {"EmptyQuotedArgumentAtEnd", "prog \"\"", {"prog", ""}},
    {"UnclosedQuoteRunsToTheEnd", "prog \"a b", {"prog", "a b"}},
    {"BackslashesNotBeforeQuoteAreLiteral", "prog a\\b c\\\\d", {"prog", "a\\b", "c\\\\d"}},
    {"TwoBackslashesAndQuoteToggle", "prog a\\\\\"b c\"", {"prog", "a\\b c"}},
    {"OneBackslashAndQuoteIsAQuote", "prog a\\\"b", {"prog", "a\"b"}},
    {"ThreeBackslashesAndQuote", "prog a\\\\\\\"b", {"prog", "a\\\"b"}},
    {"FourBackslashesAndQuote", "prog \"a\\\\\\\\\" b", {"prog", "a\\\\", "b"}},
    {"TrailingBackslash", "prog a\\", {"prog", "a\\"}},
    {"QuotedPathEndingInBackslashSwallowsTheQuote",
     "prog \"C:\\dir\\\" x",
     {"prog", "C:\\dir\" x"}},
    {"DoubledQuoteInsideQuotesIsOneQuote", "prog \"a\"\"b\" c", {"prog", "a\"b", "c"}},
    {"TripledQuotes", "prog \"\"\"a\"\"\"", {"prog", "\"a\""}},
    {"DoubledQuoteOutsideQuotesIsNothing", "prog a\"\"b", {"prog", "ab"}},
    {"ProgramNameInQuotesWithBlanks",
     "\"C:\\Program Files\\app.exe\" -nohome",
     {"C:\\Program Files\\app.exe", "-nohome"}},
    {"ProgramNameKeepsBackslashesBeforeQuote", "\"C:\\dir\\\\\" a", {"C:\\dir\\\\", "a"}},
    {"ProgramNameQuotedInTheMiddle",
     "C:\\\"Program Files\"\\app.exe a",
     {"C:\\Program Files\\app.exe", "a"}},
    {"ProgramNameBackslashQuoteIsNoEscape", "C:\\dir\\\"x y\" z", {"C:\\dir\\x y", "z"}},
    {"EmptyQuotedProgramName", "\"\" a", {"", "a"}},
    {"ShellSyntaxIsOrdinaryText",
     "prog a;b $(x) `y` |z &w >v",
     {"prog", "a;b", "$(x)", "`y`", "|z", "&w", ">v"}},
    {"NulEndsTheLine", std::string("prog a\0b c", 10), {"prog", "a"}},
    {"DoubleByteTrailIsNoBackslash",
     "prog \"" + kTrailBackslash + "\" x",
     {"prog", kTrailBackslash, "x"}},
    {"LoneLeadByteBeforeBlank", "prog \x81 x", {"prog", "\x81", "x"}},
    {"ChineseInQuotes", "prog \"中文 路径\"", {"prog", "中文 路径"}},
};

class CommandLineSplit : public ::testing::TestWithParam<SplitRow> {};

TEST_P(CommandLineSplit, GivesTheArgumentVector) {
    EXPECT_EQ(CommandLine::Split(GetParam().line), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, CommandLineSplit, ::testing::ValuesIn(kSplitRows),
                         [](const auto& info) { return std::string(info.param.name); });

// `quoted` includes the outer quotes, which are expected even around a plain or an empty argument.
struct QuoteRow {
    const char* name;
    std::string arg;
    std::string quoted;
};

const QuoteRow kQuoteRows[] = {
    {"Plain", "abc", "\"abc\""},
    {"Empty", "", "\"\""},
    {"BlanksNeedNoEscape", "C:\\Program Files\\a b", "\"C:\\Program Files\\a b\""},
    {"QuoteEscaped", "a\"b", "\"a\\\"b\""},
    {"BackslashesBeforeQuoteDoubled", "a\\\\\"b", "\"a\\\\\\\\\\\"b\""},
    {"TrailingBackslashDoubled", "C:\\dir\\", "\"C:\\dir\\\\\""},
    {"DoubleByteTrailNotDoubled", "x" + kTrailBackslash, "\"x" + kTrailBackslash + "\""},
};

class CommandLineQuote : public ::testing::TestWithParam<QuoteRow> {};

TEST_P(CommandLineQuote, EscapesOnlyWhatTheSplitterWouldTakeApart) {
    EXPECT_EQ(CommandLine::QuoteArgument(GetParam().arg), GetParam().quoted);
}

INSTANTIATE_TEST_SUITE_P(Rows, CommandLineQuote, ::testing::ValuesIn(kQuoteRows),
                         [](const auto& info) { return std::string(info.param.name); });

// Makes arguments readable in failure messages. The backslash is escaped as well, as \x5c, so a
// real one cannot be confused with the start of an escape.
std::string Visible(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // Unsigned, because a negative char would give a negative index into `digits` for bytes from
    // 0x80 up.
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

// Random arguments rich in what command lines and shells treat specially.
std::string RandomArgument(std::mt19937& rng) {
    // Some pieces are only half a character or pair a lead byte with a quote, so joining them
    // produces lead bytes followed by whatever comes next.
    static const std::vector<std::string> pieces = {" ",
                                                    "\t",
                                                    "\"",
                                                    "\\",
                                                    "\\\\",
                                                    "\\\"",
                                                    "\"\"",
                                                    ";",
                                                    "$(touch /tmp/x)",
                                                    "`id`",
                                                    "-",
                                                    "--opt",
                                                    "'",
                                                    "|",
                                                    "&",
                                                    "%1",
                                                    "a",
                                                    "Z",
                                                    "中文",
                                                    kTrailBackslash,
                                                    "\x81\"",
                                                    "\xfe\x40",
                                                    "\x81",
                                                    "\xff",
                                                    "\x7f",
                                                    "\n"};
    std::uniform_int_distribution<int> length(0, 12);
    // The upper bound is inclusive, so one value lies past the last index; it selects a random
    // byte instead of a piece.
    std::uniform_int_distribution<int> choice(0, static_cast<int>(pieces.size()));
    // NUL is left out because it ends the line for Split, so it could not come back.
    std::uniform_int_distribution<int> byte(1, 255);
    std::string arg;
    // A length of 0 gives the empty argument, which survives only because it is quoted.
    for (int n = length(rng); n > 0; --n) {
        const int pick = choice(rng);
        if (pick == static_cast<int>(pieces.size()))
            arg += static_cast<char>(byte(rng)); // any byte but NUL
        else
            arg += pieces[static_cast<std::size_t>(pick)];
    }
    return arg;
}

TEST(CommandLineQuoteProperty, EveryArgumentComesBackWhole) {
    // The prefixes end in different states: a plain name, an option, an empty quoted argument, a
    // lone lead byte. None may change how the appended argument is read.
    const std::vector<std::string> prefixes = {
        "prog",
        "\"C:\\Program Files\\Browser\\browser.exe\" -nohome",
        "/usr/bin/printf %s\\n",
        "prog a\\ \"b c\" \"\"",
        "prog \x81",
        "\"程序 目录\\浏览器.exe\"",
    };
    // The fixed seed gives the same arguments on each run with the same library, so a failure can
    // be repeated.
    std::mt19937 rng(20240611);
    int failures = 0;
    // The limit is looked at between arguments only, so one bad argument is still reported for
    // each prefix it fails with.
    for (int i = 0; i < 20000 && failures < 5; ++i) {
        const std::string arg = RandomArgument(rng);
        for (const std::string& prefix : prefixes) {
            // The expected start comes from Split itself, so this test judges the appended
            // argument and its effect on the others; the table above judges Split alone.
            Args expected = CommandLine::Split(prefix);
            expected.push_back(arg);
            const Args got = CommandLine::Split(prefix + " " + CommandLine::QuoteArgument(arg));
            if (got != expected) {
                ADD_FAILURE() << "prefix [" << Visible(prefix) << "] argument [" << Visible(arg)
                              << "] quoted [" << Visible(CommandLine::QuoteArgument(arg)) << "]";
                ++failures;
            }
        }
    }
}

TEST(CommandLineQuoteProperty, ArgumentsInARowStaySeparate) {
    std::mt19937 rng(77);
    for (int i = 0; i < 2000; ++i) {
        Args expected = {"prog"};
        std::string line = "prog";
        // Here a quoted argument is followed by another, so a closing quote read wrongly would run
        // into the next argument and change the count.
        for (int n = 0; n < 4; ++n) {
            expected.push_back(RandomArgument(rng));
            line += " " + CommandLine::QuoteArgument(expected.back());
        }
        ASSERT_EQ(CommandLine::Split(line), expected) << Visible(line);
    }
}

} // namespace
