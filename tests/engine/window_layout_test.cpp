// The main window's place and sizes in the settings file: a section of the program's own beside
// the designed keys.
#include <gtest/gtest.h>

#include "app/settings_file.h"
#include "app/window_layout.h"

namespace tq {
namespace {

const std::vector<std::string> kNames = {"splitterMain", "sgCommandList"};

// A negative coordinate and a zero among the sizes both go through the write and come back equal;
// the System section's existing key survives, and the settings still read as complete.
TEST(WindowLayout, WrittenBesideTheDesignedKeysAndReadBack) {
    IniFile file = IniFile::Parse("[System]\r\nSkinIndex=3\r\n");
    WindowLayout layout;
    layout.Normal = WindowLayout::Rect{-20, 30, 1260, 640};
    layout.Maximised = true;
    layout.Sizes = {{"splitterMain", {260, 250}}, {"sgCommandList", {40, 90, 0, 300}}};
    WriteWindowLayout(file, layout);
    EXPECT_EQ(ReadWindowLayout(file, kNames), layout);
    EXPECT_EQ(file.Read("System", "SkinIndex"), "3");
    EXPECT_EQ(ReadSettings(file).Values.SkinIndex, 3);
    EXPECT_TRUE(ReadSettings(file).Complete);
}

// Each case gives whether Normal is read and how many size entries are. Three numbers, a zero
// among the four, a non-number or a negative value is refused. Section and key names match
// regardless of case.
TEST(WindowLayout, AFileWithoutTheSectionOrWithValuesItCannotTakeLeavesTheLayoutAsMade) {
    const struct {
        const char* Text;
        bool HasPlace;
        size_t Sizes;
    } cases[] = {
        {"[Skin]\r\nSkinIndex=3\r\n", false, 0},
        {"[WindowLayout]\r\nNormal=1,2,3\r\nsplitterMain=10,x\r\n", false, 0},
        {"[WindowLayout]\r\nNormal=1,2,0,5\r\nsplitterMain=10,-4\r\nsgCommandList=5\r\n", false, 1},
        {"[windowlayout]\r\nnormal=1,2,300,400\r\nSPLITTERMAIN=10,20\r\n", true, 1},
    };
    for (const auto& c : cases) {
        const WindowLayout layout = ReadWindowLayout(IniFile::Parse(c.Text), kNames);
        EXPECT_EQ(layout.Normal.has_value(), c.HasPlace) << c.Text;
        EXPECT_EQ(layout.Sizes.size(), c.Sizes) << c.Text;
        // No case's text sets Maximised, so it stays false.
        EXPECT_FALSE(layout.Maximised);
    }
}

}  // namespace
}  // namespace tq
