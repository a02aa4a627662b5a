// inkexport's option table: what it reads, what --help and the messages say, and what the page
// is given, all from the one table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/inkexport/options.h"
#include "apps/inkexport/video_writer.h"

namespace {

// The argument list is taken by value, so putting the program's name in front, as in main's argv,
// leaves the caller's list as it was. Unlike main's argv, the array has no null pointer after its
// last entry, so the count is the only bound on what may be read.
OptionsResult parse(std::vector<const char*> args, ExportOptions& o, std::string& error) {
    args.insert(args.begin(), "inkexport");
    return parse_options(int(args.size()), args.data(), o, error);
}

// print_help writes to standard output, so the text is caught there. Each capture must be ended by
// GetCapturedStdout before another begins, and what is printed in between does not reach the
// terminal.
std::string help_text() {
    testing::internal::CaptureStdout();
    print_help(inkexport_usage());
    return testing::internal::GetCapturedStdout();
}

TEST(ExportOptionTable, HelpListsEveryOptionWithItsLimits) {
    const std::string help = help_text();
    for (const ExportOption& o : export_option_table()) {
        // An option's entry starts its own line, two spaces in. An empty value name marks an
        // option without a value and adds nothing. The closing space keeps a name from matching a
        // longer one that begins with it.
        const std::string line = std::string("\n  ") + o.name +
                                 (*o.value_name ? std::string(" ") + o.value_name : "") + " ";
        EXPECT_NE(help.find(line), std::string::npos) << o.name << " in\n" << help;
    }
    // The limits of --crf are the encoders' own, each with its default.
    for (VideoFormat f : {VideoFormat::mp4, VideoFormat::webm}) {
        // The limits are asked of the encoders' functions, so this check follows a change there.
        // The literal limits in the tests below do not and must be edited by hand.
        const std::string limits = "from 0 to " + std::to_string(video_crf_max(f)) + " for " +
                                   video_format_name(f) + " (default " +
                                   std::to_string(video_crf_default(f)) + ")";
        // --help wraps its lines: compare with the spaces folded.
        std::string folded;
        // Each run of spaces and newlines becomes one space, and a run at the very start is
        // dropped: "from 0\n      to 51" is compared as "from 0 to 51".
        for (char c : help) {
            if (c == '\n' || c == ' ') {
                if (!folded.empty() && folded.back() != ' ') folded += ' ';
            } else {
                folded += c;
            }
        }
        EXPECT_NE(folded.find(limits), std::string::npos) << limits << " in\n" << help;
    }
    // These two are spelled out, so the check on them does not depend on the table having them.
    for (const std::string& line : {std::string("--help"), std::string("--version")}) {
        EXPECT_NE(help.find("\n  " + line + " "), std::string::npos) << line;
    }
}

// Each command line is only parsed. No in.pen is made here, so the accepted cases also require
// that parsing does not need the input to exist.
TEST(ExportOptionTable, LimitsAreTheOutputFormats) {
    struct Case {
        std::vector<const char*> args;
        // Otherwise a piece of the message, found anywhere in it, so a short piece leaves the rest
        // of the wording free.
        const char* says;  // "" for a run
    };
    // Many cases sit on both sides of a limit: for MP4 a --crf of 51 runs and 52 is refused, while
    // WebM takes 63 and refuses 64. The format comes from --format or else from the output's
    // extension, in either letter case, and decides which limits and which options apply.
    const Case cases[] = {
        {{"--crf", "51", "in.pen", "out.mp4"}, ""},
        {{"--crf", "52", "in.pen", "out.mp4"}, "--crf must be from 0 to 51 for MP4, not '52'"},
        {{"--crf", "63", "in.pen", "out.webm"}, ""},
        {{"--crf", "64", "in.pen", "out.webm"}, "--crf must be from 0 to 63 for WebM, not '64'"},
        {{"--crf", "x", "in.pen", "out.webm"},
         "--crf must be a whole number from 0 to 51 for MP4, from 0 to 63 for WebM, not 'x'"},
        {{"--scale", "16", "in.pen", "out.gif"}, ""},
        {{"--scale", "5", "in.pen", "out.webm"}, "--scale must be from 1 to 4 for WebM, not '5'"},
        {{"--scale", "17", "in.pen", "out.gif"}, "--scale must be from 1 to 16 for a GIF"},
        {{"--speed", "4", "in.pen", "out.gif"}, "--speed must be 1, 2 or 3, not '4'"},
        {{"--hold", "1\n2", "in.pen", "out.gif"}, "not '1\\n2'"},
        {{"--format", "GIF", "in.pen", "out.bin"}, ""},
        {{"--format", "WebM", "--crf", "63", "in.pen", "out.bin"}, ""},
        {{"in.pen", "OUT.GIF"}, ""},
        {{"in.pen", "out.Mp4"}, ""},
        {{"--format", "png", "in.pen", "out.gif"}, "--format must be gif, mp4 or webm, not 'png'"},
        {{"in.pen", "out\n.bin"}, "cannot tell the format of 'out\\n.bin'"},
        {{"--min-delay", "0", "in.pen", "out.mp4"}, "--min-delay is for GIFs, not for MP4"},
        {{"--lossless", "in.pen", "out.gif"},
         "--lossless is for videos (MP4, WebM), not for a GIF"},
        // A timelapse, and the frame around it.
        {{"--length", "15", "--stretch", "--result-first", "0.5", "in.pen", "out.mp4"}, ""},
        {{"--length", "0.1", "--frame", "9:16", "--background", "255", "in.pen", "out.gif"}, ""},
        {{"--length", "0.09", "in.pen", "out.gif"},
         "--length must be a number of seconds from 0.1 to 3600, not '0.09'"},
        {{"--length", "3600.5", "in.pen", "out.gif"}, "--length must be a number of seconds"},
        {{"--stretch", "in.pen", "out.gif"}, "--stretch needs --length"},
        {{"--result-first", "0", "in.pen", "out.gif"},
         "--result-first must be a number of seconds above 0 and up to 3600, not '0'"},
        {{"--frame", "3:2", "in.pen", "out.gif"},
         "--frame must be 1:1, 9:16, 16:9 or 4:3, not '3:2'"},
        {{"--frame", "9:16 ", "in.pen", "out.webm"}, "--frame must be"},
        {{"--frame", "1:1", "--background", "256", "in.pen", "out.gif"},
         "--background must be a whole number from 0 to 255, not '256'"},
        {{"--background", "3", "in.pen", "out.gif"}, "--background needs --frame"},
    };
    for (const Case& c : cases) {
        // Fresh options for each case, so that no setting is carried into the next.
        ExportOptions o;
        std::string error;
        // The label reads two arguments, so every case needs at least two.
        const std::string shown = c.args[0] + std::string(" ") + c.args[1];
        const OptionsResult r = parse(c.args, o, error);
        if (*c.says == '\0') {
            EXPECT_EQ(r, OptionsResult::run) << shown << ": " << error;
        } else {
            EXPECT_EQ(r, OptionsResult::error) << shown;
            EXPECT_NE(error.find(c.says), std::string::npos) << shown << ": " << error;
            // A message stays on one line even when it quotes an argument holding a newline, as
            // the '1\n2' and 'out\n.bin' cases do: the newline is shown as a backslash and an n.
            EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        }
    }
    ExportOptions o;
    std::string error;
    // The format is checked before the same options go through the second parse, which names a
    // GIF.
    ASSERT_EQ(parse({"--format", "WebM", "in.pen", "out.bin"}, o, error), OptionsResult::run);
    EXPECT_EQ(o.format, OutputFormat::webm);
    ASSERT_EQ(parse({"--frame", "16:9", "--background", "12", "--length", "2.5", "--stretch",
                     "--result-first", "1", "in.pen", "out.gif"},
                    o, error),
              OptionsResult::run)
        << error;
    EXPECT_TRUE(o.framed);
    EXPECT_EQ(o.framing.ratio.across, 16);
    EXPECT_EQ(o.framing.ratio.down, 9);
    EXPECT_EQ(o.framing.background, 12);
    // Seconds are kept as whole nanoseconds: 2.5 × 1,000,000,000 = 2,500,000,000, which is already
    // too large for a signed 32-bit integer.
    EXPECT_EQ(o.timeline.length_ns, 2500000000u);
    EXPECT_TRUE(o.timeline.stretch);
    EXPECT_EQ(o.timeline.result_first_ns, 1000000000u);
}

// The page's options are the table's options that carry a page name, for its GIFs and videos.
TEST(ExportOptionTable, ThePageGetsTheTableAsJson) {
    const std::string json = export_options_json();
    // Each search starts after the entry found before it, so the JSON must list the options in the
    // table's order as well as hold them all.
    size_t at = 0;
    std::vector<std::string> pages;
    for (const ExportOption& o : export_option_table()) {
        const std::string entry = std::string("{\"name\": \"") + o.name + "\", \"value\": \"" +
                                  o.value_name + "\", \"use\": \"";
        const size_t found = json.find(entry, at);
        ASSERT_NE(found, std::string::npos) << o.name << " in " << json;
        at = found + entry.size();
        EXPECT_NE(json.find(std::string("\"page\": \"") + o.page + "\"", at), std::string::npos);
        // An option without a page name is still in the JSON, with an empty "page", but is not
        // counted among the page's.
        if (*o.page) pages.push_back(o.page);
    }
    // The exact names in table order: adding, renaming or moving a page option means changing this
    // list too.
    EXPECT_EQ(pages, (std::vector<std::string>{"speed", "idleLimit", "hold", "length", "stretch",
                                               "resultFirst", "minDelay", "once", "scale", "frame",
                                               "background", "crf"}));
    EXPECT_EQ(json.front(), '[');
}

// The page's export settings are made from the table: each offered option's label, the kind of
// its value, its limits for the formats it is used for, its default and its choices.
TEST(ExportOptionTable, TheJsonCarriesWhatTheSettingsAreMadeOf) {
    const std::string json = export_options_json();
    // Strings in pairs: the first finds an option's entry, the second must stand in that same
    // entry. Neighbouring literals join into one string, so the commas alone separate them, and a
    // lost comma would shift every later pair. "aboveLow" tells whether the low limit itself is
    // refused: --length accepts 0.1, but --result-first refuses 0. "high" names just the formats
    // that take the option, so minDelay has no videos and crf no GIF.
    const char* const cases[] = {
        "\"page\": \"length\", \"help\": ",
        "\"label\": \"Length in seconds\", \"kind\": "
        "\"seconds\", \"low\": 0.1, \"aboveLow\": false, \"high\": {\"gif\": 3600, \"mp4\": 3600, "
        "\"webm\": 3600}, \"default\": \"its own\", \"choices\": []}",
        "\"page\": \"resultFirst\", \"help\": ",
        "\"kind\": \"seconds\", \"low\": 0, "
        "\"aboveLow\": true,",
        "\"page\": \"frame\", \"help\": ",
        "\"label\": \"Frame\", \"kind\": \"ratio\", "
        "\"low\": 0, \"aboveLow\": false, \"high\": {\"gif\": 0, \"mp4\": 0, \"webm\": 0}, "
        "\"default\": \"none\", \"choices\": [\"1:1\", \"9:16\", \"16:9\", \"4:3\"]}",
        "\"page\": \"minDelay\", \"help\": ",
        "\"label\": \"\", \"kind\": \"seconds\", "
        "\"low\": 0, \"aboveLow\": false, \"high\": {\"gif\": 1}, \"default\": \"0.02\"",
        "\"page\": \"crf\", \"help\": ",
        "\"high\": {\"mp4\": 51, \"webm\": 63}, \"default\": "
        "\"20\"",
        "\"page\": \"stretch\", \"help\": ",
        "\"label\": \"Stretch a shorter drawing to the "
        "length\", \"kind\": \"none\"",
    };
    for (size_t i = 0; i < std::size(cases); i += 2) {
        const size_t entry = json.find(cases[i]);
        ASSERT_NE(entry, std::string::npos) << cases[i];
        // An entry ends at its line's end, which keeps a match from coming out of a later option.
        // With no newline left, the oversized count makes substr take the rest of the text.
        const size_t end = json.find('\n', entry);
        EXPECT_NE(json.substr(entry, end - entry).find(cases[i + 1]), std::string::npos)
            << cases[i + 1] << " in " << json.substr(entry, end - entry);
    }
}

}  // namespace
