// The input scripts of the documentation run as they read. Every fenced block whose info string
// is `script`, in README.md and docs/*.md, is played to the maker under the headless host.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apps/support/pen_fixture.h"
#include "platform/script.h"

namespace {

struct Example {
    std::string where;  // file:line of the opening fence
    std::string text;
};

std::vector<Example> script_examples() {
    std::vector<std::filesystem::path> files{std::filesystem::path(INK_SOURCE_DIR) / "README.md"};
    const std::filesystem::path docs = std::filesystem::path(INK_SOURCE_DIR) / "docs";
    if (std::filesystem::is_directory(docs)) {
        std::vector<std::filesystem::path> more;
        for (const auto& e : std::filesystem::directory_iterator(docs)) {
            if (e.path().extension() == ".md") more.push_back(e.path());
        }
        std::sort(more.begin(), more.end());
        files.insert(files.end(), more.begin(), more.end());
    }
    std::vector<Example> found;
    for (const auto& file : files) {
        std::ifstream in(file);
        std::string line;
        int number = 0;
        Example* open = nullptr;
        while (std::getline(in, line)) {
            ++number;
            const size_t first = line.find_first_not_of(' ');
            const std::string trimmed = first == std::string::npos ? "" : line.substr(first);
            if (open) {
                if (trimmed.rfind("```", 0) == 0) {
                    open = nullptr;
                } else {
                    open->text += line + "\n";
                }
            } else if (trimmed == "```script") {
                found.push_back({file.filename().string() + ":" + std::to_string(number), ""});
                open = &found.back();
            }
        }
    }
    return found;
}

// A PNG's colour type, byte 25 of the file: 3 for an indexed picture.
int png_colour_type(const std::string& path) {
    const std::string bytes = read_file(path);
    return bytes.size() > 25 ? static_cast<unsigned char>(bytes[25]) : -1;
}

uint8_t at(const pc::Frame& f, int x, int y) {
    return f.pixels[size_t(y) * size_t(f.width) + size_t(x)];
}

// What a capture's name says it shows, where the name says anything.
void expect_what_the_name_says(const std::string& name, const pc::Frame& f,
                               const std::string& where) {
    if (name.rfind("prompt", 0) == 0) {
        // The file-name prompt: its light grey panel and the dark grey input box.
        EXPECT_EQ(at(f, 160, 185), 7) << where << ": " << name << " shows no prompt panel";
        EXPECT_EQ(at(f, 395, 240), 8) << where << ": " << name << " shows no input box";
    } else if (name.rfind("menu", 0) == 0) {
        // The three buttons' dark grey fill, and black beside them.
        for (int y : {165, 205, 245}) {
            EXPECT_EQ(at(f, 205, y), 8) << where << ": " << name << " shows no button at " << y;
        }
        EXPECT_EQ(at(f, 160, 185), 0) << where << ": " << name;
    }
}

class DocExamplesTest : public ::testing::Test {
protected:
    ScratchDir dir_;
};

// Each example parses, runs to the `close` it ends with (not to the idle limit, nor to an end
// that comes sooner), says nothing on standard error and writes each capture, an indexed
// 640 × 480 PNG, into INK_CAPTURE_DIR.
TEST_F(DocExamplesTest, ScriptExamplesDoWhatTheirWordsSay) {
    const std::vector<Example> examples = script_examples();
    ASSERT_FALSE(examples.empty()) << "no ```script block in README.md or docs/*.md";
    for (const Example& ex : examples) {
        std::vector<pc::ScriptEvent> events;
        std::string error;
        ASSERT_TRUE(pc::parse_script(ex.text, events, error)) << ex.where << ": " << error;
        ASSERT_FALSE(events.empty()) << ex.where;
        EXPECT_EQ(events.back().kind, pc::ScriptEvent::Kind::close) << ex.where;

        std::filesystem::remove_all("shots");
        std::filesystem::create_directory("shots");
        std::string err;
        EXPECT_EQ(run_program("inkcraft", {}, ex.text, {"INK_CAPTURE_DIR=shots"}, &err), 0)
            << ex.where;
        EXPECT_EQ(err, "") << ex.where;
        for (const pc::ScriptEvent& e : events) {
            if (e.kind != pc::ScriptEvent::Kind::capture) continue;
            const std::string path = "shots/" + e.file;
            pc::Frame f;
            ASSERT_TRUE(pc::read_png(path, f)) << ex.where << ": no capture " << e.file;
            EXPECT_EQ(png_colour_type(path), 3) << ex.where << ": " << e.file << " not indexed";
            ASSERT_EQ(f.width, 640) << ex.where;
            ASSERT_EQ(f.height, 480) << ex.where;
            expect_what_the_name_says(e.file, f, ex.where);
        }
    }
}

}  // namespace
