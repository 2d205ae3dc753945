// The pictures the build makes: the README's screenshot equals the screen
// after the user edits the example figure, pixel for pixel; the icon has
// the sizes it claims, a transparent surround and the editor's colours.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "editor_support.h"
#include "example_figure.h"
#include "png_read.h"

namespace {

namespace fs = std::filesystem;
using dev::Step;

int run(const std::string& command) { return std::system((command + " 2>&1").c_str()); }

std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

class ScreenshotTest : public test_support::EditorStateTest<> {};

// The screenshot tool stores the figure; the editor, started on that file
// as a user would start it, shows it through FIGURES, edit.
TEST_F(ScreenshotTest, EqualsTheScreenAfterEditingTheFigure) {
    const test_support::TempDir dir("figed_screenshot");
    const fs::path shot = dir.file("shot.png");
    ASSERT_EQ(run(std::string(SCREENSHOT_TOOL) + " " + quoted(shot) + " " + quoted(dir.path())), 0);
    const auto image = pictures::read_png(shot.string());
    ASSERT_TRUE(image.has_value());

    // Cells of the 640 x 480 screen the editor opens, which is not open yet.
    const dev::VideoConfig mode = dev::mode_geometry(0x12);
    auto centre = [&](int column, int row) {
        return test_support::Pixel{static_cast<int16_t>((column - 1) * mode.cell_width + 4),
                                   static_cast<int16_t>((row - 1) * mode.cell_height + 8)};
    };
    const test_support::Pixel figures = centre(24, 1), edit = centre(23, 6);
    host->add({Step::idle(), Step::move(figures.x, figures.y), Step::idle(), Step::press(),
               Step::idle(), Step::move(edit.x, edit.y), Step::idle(), Step::release()});
    host->type(pictures::EXAMPLE_FIGURE);
    // A click on an empty part of the figure window ends the menu bar's
    // round, which then starts again with its labels written.
    host->add({Step::key(13), Step::idle(), Step::move(600, 300), Step::idle(), Step::press(),
               Step::idle(), Step::release(), Step::idle(3)});
    std::string program = "figed", file = pictures::EXAMPLE_FILE;
    char* argv[] = {program.data(), file.data(), nullptr};
    EXPECT_THROW(run_editor(2, argv), dev::ScriptExhausted);
    EXPECT_EQ(detail_count, 33) << "the figure was loaded";

    const dev::Raster& screen = dev::machine().screen;
    ASSERT_EQ(image->width, screen.config().width);
    ASSERT_EQ(image->height, screen.config().height);
    int differences = 0;
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x) {
            const uint32_t shown =
                0xFF000000u |
                dev::palette_rgb(screen.config().mode, static_cast<uint8_t>(screen.pixel(x, y)));
            differences += image->pixels[static_cast<size_t>(y) * image->width + x] != shown;
        }
    EXPECT_EQ(differences, 0);
}

TEST(IconTest, EachSizeIsTheFigureOnTheEditorsScreenInATransparentSurround) {
    const test_support::TempDir dir("figed_icon");
    const std::set<int> sizes{16, 22, 48, 256};
    std::string command = std::string(ICON_TOOL) + " " + quoted(dir.path());
    for (int n : sizes) command += " " + std::to_string(n);
    ASSERT_EQ(run(command), 0);

    std::set<uint32_t> palette;
    for (int i = 0; i < 16; ++i) palette.insert(0xFF000000u | dev::palette_rgb(0x12, i));
    for (int n : sizes) {
        SCOPED_TRACE(n);
        const std::string name = std::to_string(n) + "x" + std::to_string(n);
        const auto icon = pictures::read_png((dir.path() / name / "apps" / "figed.png").string());
        ASSERT_TRUE(icon.has_value());
        ASSERT_EQ(icon->width, n);
        ASSERT_EQ(icon->height, n);
        EXPECT_EQ(icon->pixels.front(), 0u) << "transparent corner";
        EXPECT_EQ(icon->pixels.back(), 0u) << "transparent corner";
        std::set<uint32_t> colours;
        for (uint32_t p : icon->pixels) {
            if (p == 0) continue;
            EXPECT_TRUE(palette.contains(p)) << std::hex << p;
            colours.insert(p);
        }
        // The black screen, its frame and the figure's colours.
        EXPECT_GE(colours.size(), 4u);
        EXPECT_TRUE(colours.contains(0xFF000000u));
    }
    EXPECT_NE(run(std::string(ICON_TOOL) + " " + quoted(dir.path()) + " 12"), 0)
        << "a size the icon cannot be drawn at is refused";
}

}  // namespace
