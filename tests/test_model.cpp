// The figure model: appending elements, the full array, and the state that
// a reset puts back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "editor_support.h"
#include "session.h"

namespace {

using test_support::answer_error;

class ModelTest : public test_support::EditorTest<> {
protected:
    // Fills the array up to n records; an error report would end the script.
    void fill(int n) {
        for (int i = 0; i < n; ++i) append_detail(DETAIL_DRAW, i * 0.001, -i * 0.001);
    }
};

TEST_F(ModelTest, AppendStoresNarrowedPointsInOrder) {
    append_detail(DETAIL_MOVE, 0.1, -0.2);
    append_detail(DETAIL_CIRCLE, 0.25, 0.0);
    ASSERT_EQ(detail_count, 2);
    EXPECT_EQ(int16_t{detail_array[0].type}, DETAIL_MOVE);
    EXPECT_EQ(float{detail_array[0].x}, 0.1f);
    EXPECT_EQ(float{detail_array[0].y}, -0.2f);
    EXPECT_EQ(int16_t{detail_array[1].type}, DETAIL_CIRCLE);
    EXPECT_EQ(float{detail_array[1].x}, 0.25f);
    EXPECT_EQ(float{detail_array[1].y}, 0.0f);
    EXPECT_EQ(int16_t{detail_array[2].type}, DETAIL_EMPTY);
}

TEST_F(ModelTest, HundredthElementIsStoredAndReportedAtOnce) {
    fill(MAX_DETAILS - 1);  // no report yet: the script is empty
    EXPECT_EQ(detail_count, MAX_DETAILS - 1);
    answer_error(*host);
    append_detail(DETAIL_MOVE, 0.3, 0.2);
    EXPECT_EQ(detail_count, MAX_DETAILS);
    EXPECT_EQ(int16_t{detail_array[MAX_DETAILS - 1].type}, DETAIL_MOVE);
    EXPECT_EQ(float{detail_array[MAX_DETAILS - 1].x}, 0.3f);
    EXPECT_STREQ(error_text, "Detail array overflow.");
    EXPECT_EQ(host->steps_left(), 0u);
}

TEST_F(ModelTest, FullArrayRefusesWithTheMessageAgain) {
    answer_error(*host);
    fill(MAX_DETAILS);
    const FIG_DETAIL last = detail_array[MAX_DETAILS - 1];
    std::memset(error_text, 0, sizeof error_text);
    answer_error(*host);
    answer_error(*host);
    append_detail(DETAIL_CIRCLE, 0.5, 0.0);
    append_detail(DETAIL_DRAW, 0.4, 0.1);
    EXPECT_EQ(detail_count, MAX_DETAILS);
    EXPECT_EQ(int16_t{detail_array[MAX_DETAILS - 1].type}, int16_t{last.type});
    EXPECT_EQ(float{detail_array[MAX_DETAILS - 1].x}, float{last.x});
    EXPECT_STREQ(error_text, "Detail array overflow.");
    EXPECT_EQ(host->steps_left(), 0u);  // both refusals waited for their key
}

TEST_F(ModelTest, ResetFigureGivesAnEmptyUnnamedFigure) {
    append_detail(DETAIL_MOVE, 0.1, 0.1);
    detail_array[0].x = 0.125f;
    std::snprintf(current_figure.name, sizeof current_figure.name, "PLAN");
    current_figure.scale = 2.0f;
    current_figure.origin_x = 0.2f;
    current_figure.origin_y = -0.1f;
    current_figure.deleted = 1;
    current_figure.version = 7;
    current_figure.count = 42;
    figure_offset = 146;

    reset_figure();

    EXPECT_EQ(detail_count, 0);
    for (const FIG_DETAIL& d : detail_array) EXPECT_EQ(int16_t{d.type}, DETAIL_EMPTY);
    EXPECT_EQ(float{detail_array[0].x}, 0.125f);  // points stay
    EXPECT_EQ(int32_t{current_figure.version}, FIG_VERSION);
    EXPECT_EQ(current_figure.deleted, 0);
    EXPECT_STREQ(current_figure.name, "");
    EXPECT_EQ(float{current_figure.scale}, 0.1f);
    EXPECT_EQ(float{current_figure.origin_x}, 0.0f);
    EXPECT_EQ(float{current_figure.origin_y}, 0.0f);
    EXPECT_EQ(int16_t{current_figure.count}, 42);  // untouched
    EXPECT_EQ(figure_offset, 146);                 // untouched
    EXPECT_EQ(screen_columns, text_columns);
    EXPECT_EQ(screen_rows, text_rows);
}

TEST_F(ModelTest, ResetClosesTheFileAfterFlushingIt) {
    const test_support::TempDir dir("figed_model");
    figures_file = std::fopen("PLAN.fig", "w+b");
    ASSERT_NE(figures_file, nullptr);
    std::snprintf(figures_file_name, sizeof figures_file_name, "PLAN.fig");
    std::fwrite("0123456789", 1, 10, figures_file);

    reset_figure();

    EXPECT_EQ(figures_file, nullptr);
    EXPECT_STREQ(figures_file_name, "");
    EXPECT_EQ(std::filesystem::file_size(dir.path() / "PLAN.fig"), 10u);
}

// The editor's state, byte for byte, and whether a figures file is open.
std::vector<uint8_t> editor_state() {
    std::vector<uint8_t> bytes;
    const auto add = [&bytes](const auto& value) {
        const auto* first = reinterpret_cast<const uint8_t*>(&value);
        bytes.insert(bytes.end(), first, first + sizeof value);
    };
    add(detail_array);
    add(detail_count);
    add(current_figure);
    add(file_header);
    add(figures_file_name);
    add(figure_offset);
    add(message_buffer);
    add(screen_columns);
    add(screen_rows);
    bytes.push_back(figures_file != nullptr);
    return bytes;
}

// The screen after drawing what depends on the drawing state kept between
// drawings: a line of the figure in the last view, then a circle about the
// last move point and the second corner of an ellipse.
std::vector<uint8_t> drawn_from_kept_state() {
    append_detail(DETAIL_DRAW, 0.3, 0.25);
    redraw_in_last_view();
    const FIG_DETAIL kept[] = {{DETAIL_CIRCLE, 0.05f, 0.0f}, {DETAIL_ELLIPSE_CORNER2, 0.2f, 0.3f}};
    draw_details(kept, 2, 0.5, 0.5, 1.0, 1.0, editing_session.carried);
    return test_support::snapshot();
}

// A start after a session's work, in the same process, leaves the state and
// the screen that the first start left, and draws as after the first start.
TEST_F(ModelTest, StartAfterWorkLeavesWhatTheFirstStartLeft) {
    const std::vector<uint8_t> first_state = editor_state();
    const std::vector<uint8_t> first_screen = test_support::snapshot();
    const std::vector<uint8_t> first_drawing = drawn_from_kept_state();
    const test_support::TempDir dir("figed_restart");
    test_support::open_named_figure("PLAN.fig", "HOUSE");
    append_detail(DETAIL_MOVE, 0.1, 0.1);
    append_detail(DETAIL_DRAW, 0.4, 0.3);
    append_detail(DETAIL_ELLIPSE_CORNER1, -0.2, 0.1);
    figure_offset = 36;
    current_figure.scale = 3.0f;
    std::snprintf(message_buffer, sizeof message_buffer, "left over");
    redraw_figure(0.5, 0.1, 0.1);

    reset_editor_state_for_start();

    EXPECT_EQ(detail_count, 0);
    EXPECT_EQ(int16_t{detail_array[0].type}, 0);
    EXPECT_EQ(figure_offset, -1);
    EXPECT_EQ(float{current_figure.scale}, 0.0f);
    EXPECT_STREQ(message_buffer, "");
    EXPECT_EQ(screen_rows, 0);
    EXPECT_EQ(figures_file, nullptr);

    test_support::reset_library_state();
    test_support::start_editor_with();
    EXPECT_EQ(editor_state(), first_state);
    EXPECT_EQ(test_support::count_differences(first_screen, test_support::snapshot()), 0);
    EXPECT_EQ(test_support::count_differences(first_drawing, drawn_from_kept_state()), 0);
}

}  // namespace
