// The command-line layer every program reads its arguments through, and the names its
// messages show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/command_line.h"

namespace {

// Feeds argument lists to the command-line reader and checks its verdict (run, help, version or
// wrong), then the names and options of a run or the cause of a wrong call. One sample program,
// with an option that takes a value and one that does not, serves both the table of calls and the
// help and error texts. The last test covers how names are shown in messages, so that a control
// character cannot break a line in two.
const ProgramUsage USAGE{.name = "tool",
                         .synopsis = "[--level N] [--quiet] FILE [MORE]",
                         .about = "A tool.\n",
                         .min_names = 1,
                         .max_names = 2,
                         .names = "one or two files",
                         .options = {{"--level", "N", "how much"}, {"--quiet", "", "say less"}}};

struct Case {
    std::vector<const char*> args;
    Reading reading;
    std::vector<std::string> names;  // for a run
    std::string options;             // for a run: "name=value;" each
    std::string cause;               // for a wrong call
};

TEST(CommandLineLayer, ReadsOptionsNamesAndWrongCalls) {
    // The rows fix which rule wins. An option takes the next argument even if it starts with a
    // dash, so --level -x gives -x. After -- even --help is a name, and so are a lone - and -12
    // without it. --version ends the reading before --bogus is judged. An empty argument is wrong
    // even after --.
    const Case cases[] = {
        {{"a"}, Reading::run, {"a"}, "", ""},
        {{"a", "b"}, Reading::run, {"a", "b"}, "", ""},
        {{"--level", "3", "a", "--quiet"}, Reading::run, {"a"}, "--level=3;--quiet=;", ""},
        {{"a", "--level=7", "b"}, Reading::run, {"a", "b"}, "--level=7;", ""},
        {{"--level", "-x", "a"}, Reading::run, {"a"}, "--level=-x;", ""},
        {{"--", "--quiet", "-x"}, Reading::run, {"--quiet", "-x"}, "", ""},
        {{"-", "-12"}, Reading::run, {"-", "-12"}, "", ""},
        {{"a", "--help"}, Reading::help, {}, "", ""},
        {{"--version", "--bogus"}, Reading::version, {}, "", ""},
        {{"--", "--help"}, Reading::run, {"--help"}, "", ""},
        {{}, Reading::wrong, {}, "", "expected one or two files"},
        {{"a", "b", "c"}, Reading::wrong, {}, "", "too many arguments: expected one or two files"},
        {{"--bogus", "a"}, Reading::wrong, {}, "", "unknown option --bogus"},
        {{"-x", "a"}, Reading::wrong, {}, "", "unknown option -x"},
        {{"--\n", "a"}, Reading::wrong, {}, "", "unknown option '--\\n'"},
        {{"--quiet=1", "a"}, Reading::wrong, {}, "", "--quiet takes no value"},
        {{"--help=1"}, Reading::wrong, {}, "", "--help takes no value"},
        {{"a", "--level"}, Reading::wrong, {}, "", "--level needs a value"},
        {{""}, Reading::wrong, {}, "", "an argument is empty"},
        {{"a", "", "b"}, Reading::wrong, {}, "", "an argument is empty"},
        {{"--", ""}, Reading::wrong, {}, "", "an argument is empty"},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = c.args;
        // As in main, the program's name comes first. No null pointer follows the last argument
        // here, so the reader has to go by the count.
        argv.insert(argv.begin(), "tool");
        std::string shown;
        for (const char* a : c.args) shown += std::string(" [") + a + "]";
        CommandLine line;
        std::string cause;
        ASSERT_EQ(read_command_line(int(argv.size()), argv.data(), USAGE, line, cause), c.reading)
            << shown << ": " << cause;
        if (c.reading == Reading::wrong) {
            EXPECT_EQ(cause, c.cause) << shown;
        } else if (c.reading == Reading::run) {
            EXPECT_EQ(line.names, c.names) << shown;
            std::string options;
            // Options are expected in the order given, and one without a value has an empty one:
            // --level 3 a --quiet gives --level=3;--quiet=;.
            for (const GivenOption& o : line.options) options += o.name + "=" + o.value + ";";
            EXPECT_EQ(options, c.options) << shown;
        }
    }
}

TEST(CommandLineLayer, AProgramWithoutNamesSaysSo) {
    // The fields about names are left out and take their defaults, which the reader has to treat
    // as a program that accepts none.
    const ProgramUsage usage{.name = "menu", .synopsis = "", .about = "A menu.\n"};
    const char* argv[] = {"menu", "x"};
    CommandLine line;
    std::string cause;
    EXPECT_EQ(read_command_line(2, argv, usage, line, cause), Reading::wrong);
    EXPECT_EQ(cause, "it takes no arguments, not x");
}

TEST(CommandLineLayer, HelpListsTheOptionsAndAWrongCallIsOneLine) {
    testing::internal::CaptureStdout();
    print_help(USAGE);
    const std::string help = testing::internal::GetCapturedStdout();
    // rfind from position 0 can match only at the start, so this asks whether the help begins with
    // these lines.
    EXPECT_EQ(help.rfind("usage: tool [--level N] [--quiet] FILE [MORE]\nA tool.\n", 0), 0u)
        << help;
    // The descriptions line up 24 characters in. --help and --version are expected although USAGE
    // does not list them.
    for (const char* line :
         {"  --level N             how much\n", "  --quiet               say less\n",
          "  --help                show this text\n",
          "  --version             show the version\n"}) {
        EXPECT_NE(help.find(line), std::string::npos) << line << " in\n" << help;
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(usage_error(USAGE, "a cause"), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tool: a cause; usage: tool [--level N] [--quiet] FILE [MORE]   (tool --help says "
              "more)\n");
}

TEST(ShownName, NoNameSplitsALine) {
    // The empty name and those with control characters get quotes. An apostrophe alone does not
    // cause them, but is escaped once they are there. The NUL case passes its length, 8, as the
    // literal alone would end after 3.
    const struct {
        std::string name, shown;
    } cases[] = {
        {"hello.pen", "hello.pen"},
        {"my drawing's.pen", "my drawing's.pen"},
        {"\xed\x95\x9c.pen", "\xed\x95\x9c.pen"},  // UTF-8 stays as it is
        {"", "''"},
        {"a\nb.pen", "'a\\nb.pen'"},
        {"a\rb\tc", "'a\\x0Db\\tc'"},
        {"\x1b[2Jx", "'\\x1B[2Jx'"},
        {"it's\n", "'it\\'s\\n'"},
        {"back\\slash\x7f", "'back\\\\slash\\x7F'"},
        {std::string("nul\0byte", 8), "'nul\\x00byte'"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shown_name(c.name), c.shown) << c.name;
        EXPECT_EQ(shown_name(c.name).find('\n'), std::string::npos);
    }
    // quoted() puts quotes around plain text too, which makes a leading space visible.
    EXPECT_EQ(quoted(" 5"), "' 5'");
}

}  // namespace
