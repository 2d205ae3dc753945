// The editor state: the figure being edited, the figures file in use and the
// shared text buffer, with the one operation that adds an element.
#include "editor.h"

FIG_DETAIL detail_array[MAX_DETAILS];
int16_t detail_count = 0;
FIG_HEADER current_figure{};
FIG_HEADER file_header{};
FILE* figures_file = nullptr;
char figures_file_name[FILE_NAME_SIZE] = {};
int32_t figure_offset = -1;
char message_buffer[MESSAGE_BUFFER_SIZE] = {};
int16_t screen_columns = 0;
int16_t screen_rows = 0;

namespace {

// The error window leaves the viewport on the whole screen; the commands go
// on drawing in the figure window.
void report_overflow() {
    c_error_format("Detail array overflow.");
    c_restore_gstate();
}

}  // namespace

// A full array takes nothing more: the element is refused and the overflow
// message shown again, so detail_count never exceeds MAX_DETAILS.
void append_detail(int16_t type, double x, double y) {
    if (detail_count >= MAX_DETAILS) {
        report_overflow();
        return;
    }
    detail_array[detail_count] = FIG_DETAIL{type, static_cast<float>(x), static_cast<float>(y)};
    ++detail_count;
    if (detail_count >= MAX_DETAILS) report_overflow();
}
