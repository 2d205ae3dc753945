// World mapping of a graphics window from keyword/value pairs, and the
// scale factors from world units to pixels.
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <string_view>

#include "ascii_case.h"
#include "winlib.h"

namespace {

enum Flag : unsigned {
    LEFT = 1,
    RIGHT = 2,
    TOP = 4,
    BOTTOM = 8,
    CENTER_X = 16,
    CENTER_Y = 32,
    WIDTH = 64,
    HEIGHT = 128,
    ASPECT = 256,
};
constexpr unsigned X_FLAGS = LEFT | RIGHT | CENTER_X | WIDTH;
constexpr unsigned Y_FLAGS = TOP | BOTTOM | CENTER_Y | HEIGHT;

constexpr std::array<std::string_view, 12> map_keywords{
    "left",  "right",  "top",    "bottom",        "center x", "center y",
    "width", "height", "aspect", "view distance", "view",     ""};
constexpr int VIEW_DISTANCE = 9;
constexpr int VIEW = 10;

constexpr size_t KEYWORD_COPY = 20;  // keywords are looked at through a copy this long

// What the pairs give, beside the edges stored in the record directly.
struct Working {
    unsigned flags = 0;
    double aspect = 1.0, cx = 0.0, cy = 0.0, width = 0.0, height = 0.0;
};

// Degenerate extents (left by a refused mapping) have no ratio; 1 is taken.
Working working_values(const GWINDOW& w) {
    Working k;
    const double dx = w.max_x - w.min_x, dy = w.max_y - w.min_y;
    if (dx != 0.0 && dy != 0.0) k.aspect = dx / dy;
    k.cx = (w.max_x + w.min_x) / 2;
    k.cy = (w.max_y + w.min_y) / 2;
    return k;
}

// Every keyword is shorter than the copy, so a keyword of KEYWORD_COPY
// characters or more, seen cut, matches none.
constexpr bool keywords_fit_the_copy() {
    for (std::string_view keyword : map_keywords)
        if (keyword.size() >= KEYWORD_COPY) return false;
    return true;
}
static_assert(keywords_fit_the_copy());

// The keyword, cut to KEYWORD_COPY characters and lower-cased.
std::array<char, KEYWORD_COPY + 1> lowered_copy(const char* keyword) {
    std::array<char, KEYWORD_COPY + 1> copy{};
    const size_t length = strnlen(keyword, KEYWORD_COPY);
    for (size_t i = 0; i < length; ++i) copy[i] = ascii::to_lower(keyword[i]);
    return copy;
}

int map_keyword_index(const char* lowered) {
    for (size_t i = 0; !map_keywords[i].empty(); ++i)
        if (map_keywords[i] == lowered) return static_cast<int>(i);
    return -1;
}

// Truncated toward zero; values past the 16-bit range are held at its ends.
int16_t view_index(double value) {
    if (!(value > -32768.0)) return std::isnan(value) ? 0 : -32768;
    if (!(value < 32768.0)) return 32767;
    return static_cast<int16_t>(value);
}

void store_pair(GWINDOW& w, Working& k, int index, double value) {
    if (index == VIEW) {
        w.view = view_index(value);
        return;
    }
    // In the order of the keyword table.
    const std::array<double*, VIEW> slots{&w.min_x,  &w.max_x,        &w.max_y, &w.min_y,
                                          &k.cx,     &k.cy,           &k.width, &k.height,
                                          &k.aspect, &w.view_distance};
    *slots[index] = value;
    if (index < VIEW_DISTANCE) k.flags |= 1u << index;  // the flag of a keyword is its index bit
}

void centre_axis(double& low, double& high, double centre, double size) {
    low = centre - size / 2;
    high = centre + size / 2;
}

// Two of edge low, edge high, centre and size fix an axis. Returns false
// when more than two are given.
bool solve_axis(unsigned given, unsigned low_flag, unsigned high_flag, unsigned centre_flag,
                unsigned size_flag, double& low, double& high, double centre, double size,
                bool& solved) {
    const int count = std::popcount(given);
    solved = count == 2;
    if (count > 2) return false;
    if (!solved) return true;
    if (given == (low_flag | centre_flag)) high = 2 * centre - low;
    if (given == (high_flag | centre_flag)) low = 2 * centre - high;
    if (given == (low_flag | size_flag)) high = low + size;
    if (given == (high_flag | size_flag)) low = high - size;
    if (given == (centre_flag | size_flag)) centre_axis(low, high, centre, size);
    return true;
}

// An axis fixed by at most one keyword other than its size: its extent comes
// from the other axis and the aspect, anchored at the given edge or centre.
void fit_axis(unsigned given, unsigned low_flag, unsigned high_flag, double& low, double& high,
              double centre, double extent) {
    if (given == low_flag) {
        high = low + extent;
    } else if (given == high_flag) {
        low = high - extent;
    } else {
        centre_axis(low, high, centre, extent);
    }
}

void fit_x(GWINDOW& w, const Working& k) {
    fit_axis(k.flags & X_FLAGS, LEFT, RIGHT, w.min_x, w.max_x, k.cx,
             (w.max_y - w.min_y) * k.aspect);
}

bool overspecified() {
    c_error_format("c_map_gwindow:  overspecified arguments\n");
    return false;
}

// Pass 2 for the axes pass 1 left open. Returns false when the keywords
// given fix an axis twice (overspecified arguments).
bool complete_mapping(GWINDOW& w, const Working& k, bool x_solved, bool y_solved) {
    const bool aspect_given = (k.flags & ASPECT) != 0;
    const unsigned x_given = k.flags & X_FLAGS, y_given = k.flags & Y_FLAGS;
    if (!x_solved) {
        if (x_given == WIDTH) {
            if (aspect_given && y_solved) return overspecified();
            centre_axis(w.min_x, w.max_x, k.cx, k.width);
            x_solved = aspect_given;
        } else {
            fit_x(w, k);
        }
    }
    if (y_solved) return true;
    if (y_given == HEIGHT) {
        if (aspect_given && x_solved) return overspecified();
        centre_axis(w.min_y, w.max_y, k.cy, k.height);
        // Height and aspect: x follows from the new height, as width and
        // aspect make y follow from the new width.
        if (aspect_given) fit_x(w, k);
        return true;
    }
    fit_axis(y_given, BOTTOM, TOP, w.min_y, w.max_y, k.cy, (w.max_x - w.min_x) / k.aspect);
    return true;
}

}  // namespace

// npairs larger than the pairs given is refused like an npairs out of
// range: those pairs do not exist.
int16_t c_map_gwindow_pairs(int16_t window, int16_t npairs, const MapPair* pairs, int given) {
    if (window < 1 || window >= NUM_WINDOWS) {
        c_error_format("c_map_gwindow: window %d out of range\n", window);
        return 0;
    }
    if (npairs < 1 || npairs > 4 || npairs > given) {
        c_error_format("c_map_gwindow: %d npairs out of range\n", npairs);
        return 0;
    }
    GWINDOW& w = gwindows[window];
    if (w.state == GWINDOW_FREE) {
        c_error_format("c_map_gwindow: window %d undefined\n", window);
        return 0;
    }
    Working k = working_values(w);
    for (int i = 0; i < npairs; ++i) {
        const auto copy = lowered_copy(pairs[i].keyword);
        const int index = map_keyword_index(copy.data());
        if (index < 0) {
            c_error_format("c_map_gwindow:  unrecognized keyword '%s'\n", copy.data());
            return 0;
        }
        store_pair(w, k, index, pairs[i].value);
    }
    bool x_solved = false, y_solved = false;
    if (!solve_axis(k.flags & X_FLAGS, LEFT, RIGHT, CENTER_X, WIDTH, w.min_x, w.max_x, k.cx,
                    k.width, x_solved)) {
        c_error_format("c_map_gwindow:  conflicting x specifications\n");
        return 0;
    }
    if (!solve_axis(k.flags & Y_FLAGS, BOTTOM, TOP, CENTER_Y, HEIGHT, w.min_y, w.max_y, k.cy,
                    k.height, y_solved)) {
        c_error_format("c_map_gwindow:  conflicting y specifications\n");
        return 0;
    }
    if (!complete_mapping(w, k, x_solved, y_solved)) return 0;
    return c_scale_gwindow(window);
}

// Infinite or undefined extents are refused like equal ones: no scale
// factor could be drawn with.
int16_t c_scale_gwindow(int16_t window) {
    if (window < 0 || window >= NUM_WINDOWS) return 0;
    GWINDOW& w = gwindows[window];
    const bool finite = std::isfinite(w.max_x - w.min_x) && std::isfinite(w.max_y - w.min_y);
    if (!finite || w.max_x == w.min_x || w.max_y == w.min_y) {
        c_error_format(
            "Illegal extents for window %d: max_x = %e, min_x = %e, max_y  = %e, min_y = %e",
            window, w.max_x, w.min_x, w.max_y, w.min_y);
        return 0;
    }
    w.x_scale = (w.dev_right - w.dev_left) / (w.max_x - w.min_x);
    w.y_scale = (w.dev_bottom - w.dev_top) / (w.max_y - w.min_y);
    w.last_x = -1;
    w.last_y = -1;
    return 1;
}
