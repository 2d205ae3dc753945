// Start-up: the screen layout, the world mapping of the figure window, the
// status line and the figures file named on the command line.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editor_support.h"

namespace {

using test_support::answer_error;
using test_support::LINE_COLOUR;
using test_support::pixel;
using test_support::screen_text;
using test_support::start_editor_with;
using test_support::STATUS_ROW;
using test_support::TempDir;
using test_support::TEXT_COLOUR;

// Each test starts the editor itself, with the argument it names.
using StartupTest = test_support::EditorStateTest<>;

TEST_F(StartupTest, FigureWindowLiesBetweenMenuRowAndStatusLine) {
    start_editor_with();
    const GWINDOW& g = gwindows[1];
    EXPECT_EQ(g.state, GWINDOW_2D);
    EXPECT_EQ(g.border, 1);
    EXPECT_EQ(g.dev_left, 0);
    EXPECT_EQ(g.dev_right, screen_width - 1);
    // The vertical edges are compared with the frames of text windows 2 and 11 instead of fixed
    // pixel rows, so the test follows a change of cell height. The slack of 1 lets the edges share
    // a row with a frame or lie directly beside it.
    EXPECT_NEAR(g.dev_top, twindows[2].frame_bottom, 1);
    EXPECT_NEAR(g.dev_bottom, twindows[11].frame_top, 1);
    EXPECT_DOUBLE_EQ(g.min_x, -0.5);
    EXPECT_DOUBLE_EQ(g.max_x, 0.5);
    // The world is 1.0 wide over dev_right - dev_left pixel steps, so the ratio of the steps is
    // the height in the same units. Half of it lies on each side of the origin: 639 steps by 426,
    // for example, would give limits of about -0.333 and 0.333.
    const double h = static_cast<double>(g.dev_bottom - g.dev_top) / (g.dev_right - g.dev_left);
    EXPECT_DOUBLE_EQ(g.max_y, h / 2);
    EXPECT_DOUBLE_EQ(g.min_y, -h / 2);
}

TEST_F(StartupTest, WorldCentreIsTheWindowCentreAndUnitsAreSquare) {
    start_editor_with();
    const GWINDOW& g = gwindows[1];
    const int cx = (g.dev_left + g.dev_right + 1) / 2, cy = (g.dev_top + g.dev_bottom + 1) / 2;
    double wx = 1.0, wy = 1.0;
    c_device_to_world(1, static_cast<int16_t>(cx), static_cast<int16_t>(cy), &wx, &wy);
    // One pixel step is 1/639 of the world's width, and cx and cy are rounded to whole pixels, so
    // the centre may be off by up to that much.
    EXPECT_NEAR(wx, 0.0, 1.0 / 639);
    EXPECT_NEAR(wy, 0.0, 1.0 / 639);

    // A circle of radius 0.25 through the device's ellipse spans half the
    // width, and as much in height.
    detail_array[0] = {DETAIL_MOVE, 0.0f, 0.0f};
    // The diameter is 0.5 in a world 1.0 wide, hence the half width expected below. The record
    // before it supplies the centre, so the two belong together and detail_count must cover both.
    detail_array[1] = {DETAIL_CIRCLE, 0.25f, 0.0f};
    detail_count = 2;
    redraw_figure(1.0, 0.0, 0.0);
    int left = -1, right = -1, top = -1, bottom = -1;
    // The scan stays inside the border. The first hit is kept in left and each later one
    // overwrites right, so right ends as the last hit; anything drawn between the two edges of the
    // circle does not disturb the result. The vertical scan works the same way.
    for (int x = g.dev_left + 1; x < g.dev_right; ++x)
        if (pixel(x, cy) == LINE_COLOUR) (left < 0 ? left : right) = x;
    for (int y = g.dev_top + 1; y < g.dev_bottom; ++y)
        if (pixel(cx, y) == LINE_COLOUR) (top < 0 ? top : bottom) = y;
    // With 639 steps this is 319. Checking width and height against the same number is what would
    // expose an ellipse that is not round on the screen.
    const int half_width = (g.dev_right - g.dev_left) / 2;
    EXPECT_NEAR(right - left, half_width, 2);
    EXPECT_NEAR(bottom - top, half_width, 2);
    EXPECT_NEAR((left + right) / 2.0, cx, 1);
    EXPECT_NEAR((top + bottom) / 2.0, cy, 1);
}

TEST_F(StartupTest, TitleAndOriginMarkAreDrawnAndTheStatusLineIsEmpty) {
    start_editor_with();
    EXPECT_EQ(screen_text(1, 34, 14, TEXT_COLOUR), "FIGURES EDITOR");
    EXPECT_EQ(screen_text(STATUS_ROW, 1, 80, TEXT_COLOUR), std::string(80, ' '));
    // The mark: 0.05 world units across the origin, drawn last in colour 1.
    const int cx = 320, cy = 240;
    // 0.05 world units are about 32 pixels of 639, some 16 on each side of the centre. A probe at
    // 12 therefore hits the mark and the one at 30 misses it.
    EXPECT_EQ(pixel(cx - 12, cy), 1);
    EXPECT_EQ(pixel(cx + 12, cy), 1);
    EXPECT_EQ(pixel(cx, cy - 12), 1);
    EXPECT_EQ(pixel(cx, cy + 12), 1);
    EXPECT_EQ(pixel(cx - 30, cy), 0);
}

// The main loop: c_menu returns at a click in the figure window, then the
// status line is written and the menu starts again (where the script ends).
TEST_F(StartupTest, MainLoopWritesMenuLabelsAndTheFirstStatusLine) {
    // The click at (320, 300) makes the first c_menu return. The script holds nothing for the
    // second round of the menu, and that shortage is the way out of the main loop.
    host->add({dev::Step::idle(), dev::Step::move(320, 300), dev::Step::idle(), dev::Step::press(),
               dev::Step::idle(), dev::Step::release()});
    std::string program = "figed";
    // run_editor gets an ordinary argument vector: writable strings, a closing null pointer and a
    // count of 1, which means that no figures file is named.
    char* argv[] = {program.data(), nullptr};
    EXPECT_THROW(run_editor(1, argv), dev::ScriptExhausted);
    std::string expected(80, ' ');
    expected[20] = '0';  // column 20 of the status window
    EXPECT_EQ(screen_text(STATUS_ROW, 1, 80, TEXT_COLOUR), expected);
    EXPECT_EQ(screen_text(1, 2, 7, TEXT_COLOUR), "INSERT ");
    EXPECT_EQ(screen_text(1, 12, 7, TEXT_COLOUR), "CHANGE ");
    EXPECT_EQ(screen_text(1, 22, 7, TEXT_COLOUR), "FIGURES");
    EXPECT_EQ(screen_text(1, 51, 5, TEXT_COLOUR), "FILES");
    EXPECT_EQ(screen_text(1, 60, 7, TEXT_COLOUR), "VERSION");
    EXPECT_EQ(screen_text(1, 70, 4, TEXT_COLOUR), "EXIT");
}

TEST_F(StartupTest, StatusLineShowsScaleOnlyForANamedFigure) {
    start_editor_with();
    std::snprintf(current_figure.name, sizeof current_figure.name, "PLAN");
    std::snprintf(figures_file_name, sizeof figures_file_name, "PLAN.fig");
    detail_count = 12;
    show_status();
    std::string expected(80, ' ');
    // Positions in this string count from 0 while screen columns count from 1, so index 20 is
    // screen column 21. Each replacement is as long as the text it replaces, which keeps the line
    // at 80 characters.
    expected.replace(1, 11, "Scale: 0.10");
    expected.replace(20, 2, "12");
    expected.replace(35, 4, "PLAN");
    expected.replace(55, 8, "PLAN.fig");
    EXPECT_EQ(screen_text(STATUS_ROW, 1, 80, TEXT_COLOUR), expected);

    // Only the first 20 columns are compared, because the element count and the file name are
    // still on the line. The blanks also show that writing the line again erases the old scale.
    current_figure.name[0] = '\0';
    show_status();
    EXPECT_EQ(screen_text(STATUS_ROW, 1, 20, TEXT_COLOUR), std::string(20, ' '));
}

// One command-line argument with the file name the editor should make of it and what the status
// line has room for.
struct ArgumentCase {
    const char* argument;
    const char* file_name;
    bool existing;      // the file is there before the start
    const char* shown;  // in the status line: cut where the line ends
};

class ArgumentTest : public StartupTest, public ::testing::WithParamInterface<ArgumentCase> {};

TEST_P(ArgumentTest, ArgumentNamesAndOpensTheFiguresFile) {
    const ArgumentCase& c = GetParam();
    const TempDir dir("figed_startup");
    // The temporary stream closes at the end of this statement, so the 36 bytes are on disk before
    // the editor opens the file. Finding the same size afterwards shows that an existing file is
    // opened without being cut; a new one has length 0.
    if (c.existing) std::ofstream(dir.file(c.file_name), std::ios::binary) << std::string(36, 'x');
    start_editor_with(c.argument);
    EXPECT_STREQ(figures_file_name, c.file_name);
    EXPECT_NE(figures_file, nullptr);
    // An assertion that ends the test is needed here, since file_size throws for a file that does
    // not exist.
    ASSERT_TRUE(std::filesystem::exists(dir.file(c.file_name)));
    EXPECT_EQ(std::filesystem::file_size(dir.file(c.file_name)), c.existing ? 36u : 0u);
    std::string expected(80, ' ');
    expected[20] = '0';
    expected.replace(55, std::strlen(c.shown), c.shown);
    EXPECT_EQ(screen_text(STATUS_ROW, 1, 80, TEXT_COLOUR), expected);
}

// The extension is added only where the name has none: PLAN.DAT stays as it is, and the dot in
// "./plan" belongs to the folder, not to an extension. The 25 letters with ".fig" make 29
// characters for a field of 24, so the first 8 give way to three dots.
INSTANTIATE_TEST_SUITE_P(Names, ArgumentTest,
                         ::testing::Values(ArgumentCase{"PLAN", "PLAN.fig", false, "PLAN.fig"},
                                           ArgumentCase{"PLAN.DAT", "PLAN.DAT", false, "PLAN.DAT"},
                                           ArgumentCase{"plan", "plan.fig", false, "plan.fig"},
                                           ArgumentCase{"PLAN", "PLAN.fig", true, "PLAN.fig"},
                                           ArgumentCase{"ABCDEFGHIJKLMNOPQRSTUVWXY",
                                                        "ABCDEFGHIJKLMNOPQRSTUVWXY.fig", false,
                                                        "...IJKLMNOPQRSTUVWXY.fig"},
                                           ArgumentCase{"./plan", "./plan.fig", false,
                                                        "./plan.fig"}));

TEST_F(StartupTest, OverLongArgumentIsRefused) {
    const TempDir dir("figed_startup");
    // PATH_MAX counts the NUL: the name with ".fig" must be shorter.
    const std::vector<std::string> arguments{std::string(PATH_MAX - 4, 'A'),
                                             std::string(PATH_MAX + 400, 'A')};
    for (const std::string& argument : arguments) {
        SCOPED_TRACE(argument.size());
        // Both rounds share the editor's globals, so the state and the message are cleared first;
        // otherwise the second name could pass on what the first one left.
        reset_editor_state_for_start();
        std::memset(error_text, 0, sizeof error_text);
        answer_error(*host);
        start_editor_with(argument.c_str());
        EXPECT_STREQ(error_text, "File name too long.");
        EXPECT_STREQ(figures_file_name, "");
        EXPECT_EQ(figures_file, nullptr);
        EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::current_path()));
        // No step left over means that the scripted answer was used, so the message really was put
        // on the screen and waited for.
        EXPECT_EQ(host->steps_left(), 0u);
    }
}

// Ordinary paths are longer than the file prompt's 23 characters; the
// status line shows the end of the path, which names the file.
TEST_F(StartupTest, LongPathIsTakenAndShownByItsEnd) {
    const TempDir dir("figed_startup");
    std::string folder = std::filesystem::current_path().string();
    // The twelve parts add 194 characters and "/house" another 6, so with the current folder in
    // front the path exceeds 200.
    for (int i = 0; i < 12; ++i) folder += "/folder-number-" + std::to_string(i);
    std::filesystem::create_directories(folder);
    const std::string argument = folder + "/house";
    ASSERT_GT(argument.size(), 200u);
    start_editor_with(argument.c_str());
    EXPECT_EQ(figures_file_name, argument + ".fig");
    EXPECT_NE(figures_file, nullptr);
    EXPECT_TRUE(std::filesystem::exists(argument + ".fig"));
    show_status();
    // Screen column 56 is index 55 of the line, where the file name begins. Three dots and the
    // last 21 characters of the path fill the field of 24.
    EXPECT_EQ(screen_text(STATUS_ROW, 56, 24, TEXT_COLOUR), "...r-number-11/house.fig");
}

TEST_F(StartupTest, FileThatCannotBeCreatedLeavesNoFileInUse) {
    const TempDir dir("figed_startup");
    // The answer has to be scripted before the start, because the start itself reports the error
    // and waits.
    answer_error(*host);
    start_editor_with("missing/PLAN");
    EXPECT_STREQ(message_buffer, "Creation error on \"missing/PLAN.fig\"");
    EXPECT_STREQ(figures_file_name, "");
    EXPECT_EQ(figures_file, nullptr);

    // A long path in a missing folder: the message ends with the file's
    // name, not with "too long".
    reset_editor_state_for_start();
    answer_error(*host);
    const std::string folder = "missing/" + std::string(100, 'd');
    start_editor_with((folder + "/house").c_str());
    const std::string message = message_buffer;
    // Searching backwards from position 0 can match only at the very beginning, so this tests how
    // the message starts.
    EXPECT_EQ(message.rfind("Creation error on \"...", 0), 0u) << message;
    EXPECT_TRUE(message.ends_with("dddd/house.fig\"")) << message;
    EXPECT_EQ(figures_file, nullptr);
    EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::current_path()));
}

}  // namespace
