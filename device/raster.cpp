// The raster screen: modes and palette, the viewport and window, the
// primitives and saved blocks (the console text is in raster_text.cpp).
// Every primitive has the same shape: translate into device space, intersect
// with the clip rectangle (the viewport, or the text window for text), return
// early when nothing is left, then one tight loop.
#include "raster.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "ellipse.h"
#include "raster_rect.h"

namespace dev {

namespace {

using raster_rect::background_index;
using raster_rect::fill_clipped;
using raster_rect::intersect;
using raster_rect::Rect;

struct ModeRow {
    int16_t mode, width, height, colours, columns, rows, cell_width, cell_height;
};

constexpr ModeRow kModes[] = {
    {0x12, 640, 480, 16, 80, 30, 8, 16}, {0x10, 640, 350, 16, 80, 25, 8, 14},
    {0x0E, 640, 200, 16, 80, 25, 8, 8},  {0x0D, 320, 200, 16, 40, 25, 8, 8},
    {4, 320, 200, 4, 40, 25, 8, 8},      {6, 640, 200, 2, 80, 25, 8, 8},
};

// The text draws whole cells of eight-pixel glyph rows (raster_text.cpp).
constexpr bool screens_are_whole_cells() {
    for (const ModeRow& row : kModes)
        if (row.cell_width != 8 || row.width % row.cell_width != 0 ||
            row.height % row.cell_height != 0 || row.width / row.cell_width != row.columns ||
            row.height / row.cell_height != row.rows)
            return false;
    return true;
}
static_assert(screens_are_whole_cells());

constexpr uint32_t kPalette16[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};
constexpr uint32_t kPalette4[4] = {0x000000, 0x55FFFF, 0xFF55FF, 0xFFFFFF};
constexpr uint32_t kPalette2[2] = {0x000000, 0xFFFFFF};

// Saved block header: int16 width, height, then int32 dx, dy (the offset of
// the stored part from the requested corner, which can exceed 32767).
struct ImageHeader {
    int16_t width, height;
    int32_t dx, dy;
};
constexpr int kImageHeader = sizeof(ImageHeader);
static_assert(kImageHeader == 12);

int64_t floor_div(int64_t a, int64_t b) {  // b > 0
    int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

int64_t ceil_div(int64_t a, int64_t b) { return -floor_div(-a, b); }

int round_to_int(double v, double limit = 1 << 30) {
    if (std::isnan(v)) return 0;
    v = std::floor(v + 0.5);
    return static_cast<int>(std::clamp(v, -limit, limit));
}

// Rounds to the nearest pixel; false when the result lies beyond what the
// ellipse arithmetic takes (or is not a number).
bool round_to_pixel(double v, int64_t& out) {
    v = std::floor(v + 0.5);
    if (!(std::abs(v) <= static_cast<double>(kEllipseMaxCoordinate))) return false;
    out = static_cast<int64_t>(v);
    return true;
}

// The range of steps i (0..length) of a Bresenham line whose pixels lie in a
// clip interval. Along the major axis the pixel of step i is
// m0 + sm * i; along the minor axis it is n0 + sn * f(i) with
// f(i) = floor((2 i dn + dm) / (2 dm)), which does not decrease with i.
struct StepRange {
    int64_t first, last;  // empty when first > last
};

StepRange clip_steps(int64_t m0, int sm, int64_t m_lo, int64_t m_hi, int64_t n0, int sn,
                     int64_t n_lo, int64_t n_hi, int64_t dm, int64_t dn) {
    StepRange range{0, dm};
    // Major axis: m0 + sm * i in [m_lo, m_hi].
    int64_t a = sm > 0 ? m_lo - m0 : m0 - m_hi;
    int64_t b = sm > 0 ? m_hi - m0 : m0 - m_lo;
    range.first = std::max(range.first, a);
    range.last = std::min(range.last, b);
    // Minor axis: f(i) in [lo, hi].
    int64_t lo = sn > 0 ? n_lo - n0 : n0 - n_hi;
    int64_t hi = sn > 0 ? n_hi - n0 : n0 - n_lo;
    if (dn == 0) {
        if (lo > 0 || hi < 0) return {1, 0};
        return range;
    }
    // f(i) >= lo  <=>  2 i dn >= (2 lo - 1) dm
    range.first = std::max(range.first, ceil_div((2 * lo - 1) * dm, 2 * dn));
    // f(i) <= hi  <=>  2 i dn <= (2 hi + 1) dm - 1
    range.last = std::min(range.last, floor_div((2 * hi + 1) * dm - 1, 2 * dn));
    return range;
}

// Window coordinates to view coordinates without rounding, for the viewport
// of the given size.
struct WindowMap {
    double scale_x = 1, offset_x = 0, scale_y = 1, offset_y = 0;

    void apply(double wx, double wy, double& vx, double& vy) const {
        vx = wx * scale_x + offset_x;
        vy = wy * scale_y + offset_y;
    }
};

WindowMap make_window_map(bool set, bool invert, double wx1, double wy1, double wx2, double wy2,
                          int view_width, int view_height) {
    WindowMap map;
    if (!set) return map;
    double x_lo = std::min(wx1, wx2), x_hi = std::max(wx1, wx2);
    double y_lo = std::min(wy1, wy2), y_hi = std::max(wy1, wy2);
    double span_x = view_width - 1, span_y = view_height - 1;
    map.scale_x = x_hi > x_lo ? span_x / (x_hi - x_lo) : 0.0;
    map.offset_x = -x_lo * map.scale_x;
    if (invert) {  // the larger y at the top
        map.scale_y = y_hi > y_lo ? -span_y / (y_hi - y_lo) : 0.0;
        map.offset_y = -y_hi * map.scale_y;
    } else {
        map.scale_y = y_hi > y_lo ? span_y / (y_hi - y_lo) : 0.0;
        map.offset_y = -y_lo * map.scale_y;
    }
    return map;
}

double cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// Whether direction p lies on the counter-clockwise sweep from s to e (both
// rays included); s and e are not parallel with the same sense.
bool in_sweep(double sx, double sy, double ex, double ey, double px, double py) {
    double turn = cross(sx, sy, ex, ey);
    if (turn > 0) return cross(sx, sy, px, py) >= 0 && cross(px, py, ex, ey) >= 0;
    if (turn < 0) return !(cross(ex, ey, px, py) > 0 && cross(px, py, sx, sy) > 0);
    // Opposite rays: the half plane to the left of s.
    return cross(sx, sy, px, py) >= 0;
}

// Whether the ray from (ox, oy) in direction (dx, dy) meets the closed square
// of side 1 centred on (cx, cy). Slab method.
bool ray_meets_square(double ox, double oy, double dx, double dy, double cx, double cy) {
    double t_min = 0, t_max = std::numeric_limits<double>::infinity();
    const double origin[2] = {ox, oy}, dir[2] = {dx, dy}, centre[2] = {cx, cy};
    for (int axis = 0; axis < 2; ++axis) {
        double lo = centre[axis] - 0.5, hi = centre[axis] + 0.5;
        if (dir[axis] == 0) {
            if (origin[axis] < lo || origin[axis] > hi) return false;
            continue;
        }
        double t1 = (lo - origin[axis]) / dir[axis], t2 = (hi - origin[axis]) / dir[axis];
        if (t1 > t2) std::swap(t1, t2);
        t_min = std::max(t_min, t1);
        t_max = std::min(t_max, t2);
    }
    return t_min <= t_max;
}

}  // namespace

VideoConfig mode_geometry(int16_t mode) {
    for (const ModeRow& row : kModes) {
        if (row.mode == mode) {
            VideoConfig config;
            config.width = row.width;
            config.height = row.height;
            config.text_columns = row.columns;
            config.text_rows = row.rows;
            config.colours = row.colours;
            config.cell_width = row.cell_width;
            config.cell_height = row.cell_height;
            config.mode = row.mode;
            return config;
        }
    }
    return VideoConfig{};
}

uint32_t palette_rgb(int16_t mode, uint8_t index) {
    if (mode == 4) return index < 4 ? kPalette4[index] : kPalette4[3];
    if (mode == 6) return index < 2 ? kPalette2[index] : kPalette2[1];
    return index < 16 ? kPalette16[index] : kPalette16[15];
}

bool Raster::set_mode(int16_t mode) {
    VideoConfig geometry = mode_geometry(mode);
    if (geometry.mode == 0 && mode != 0) return false;
    config_ = geometry;
    pixels_.assign(static_cast<size_t>(config_.width) * config_.height, 0);
    origin_x_ = origin_y_ = 0;
    view_width_ = config_.width;
    view_height_ = config_.height;
    vp_left_ = 0;
    vp_top_ = 0;
    vp_right_ = config_.width - 1;
    vp_bottom_ = config_.height - 1;
    window_set_ = false;
    window_invert_ = false;
    win_x1_ = win_y1_ = 0;
    win_x2_ = win_y2_ = 1;
    color_ = static_cast<int16_t>(std::max(0, config_.colours - 1));
    bk_color_ = 0;
    cur_x_ = cur_y_ = 0;
    text_top_ = 1;
    text_left_ = 1;
    text_bottom_ = std::max<int>(1, config_.text_rows);
    text_right_ = std::max<int>(1, config_.text_columns);
    text_row_ = text_column_ = 1;
    text_color_ = color_;
    text_wrap_ = true;
    dirty_ = true;
    return true;
}

// The viewport's origin and size are those asked for, wherever they lie;
// only the clip rectangle is limited to the screen (and may be empty).
void Raster::set_viewport(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    Rect requested{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    origin_x_ = requested.left;
    origin_y_ = requested.top;
    view_width_ = requested.right - requested.left + 1;
    view_height_ = requested.bottom - requested.top + 1;
    Rect r = intersect(requested, {0, 0, config_.width - 1, config_.height - 1});
    vp_left_ = r.left;
    vp_top_ = r.top;
    vp_right_ = r.right;
    vp_bottom_ = r.bottom;
}

void Raster::set_window(int16_t invert, double wx1, double wy1, double wx2, double wy2) {
    window_set_ = true;
    window_invert_ = invert != 0;
    win_x1_ = wx1;
    win_y1_ = wy1;
    win_x2_ = wx2;
    win_y2_ = wy2;
}

void Raster::window_point(double wx, double wy, double& vx, double& vy) const {
    const WindowMap map = make_window_map(window_set_, window_invert_, win_x1_, win_y1_, win_x2_,
                                          win_y2_, view_width_, view_height_);
    map.apply(wx, wy, vx, vy);
}

void Raster::window_to_view(double wx, double wy, int& vx, int& vy) const {
    double x, y;
    window_point(wx, wy, x, y);
    vx = round_to_int(x);
    vy = round_to_int(y);
}

// The rectangle of two window-coordinate corners in view pixels, unrounded
// and rounded. It fits when its corners and sides are within the range the
// ellipse arithmetic takes; a bigger one is not drawn at all, rather than
// drawn moved.
Raster::PixelBox Raster::pixel_box(double wx1, double wy1, double wx2, double wy2) const {
    PixelBox box{};
    window_point(wx1, wy1, box.fx1, box.fy1);
    window_point(wx2, wy2, box.fx2, box.fy2);
    box.fits = round_to_pixel(box.fx1, box.x1) && round_to_pixel(box.fy1, box.y1) &&
               round_to_pixel(box.fx2, box.x2) && round_to_pixel(box.fy2, box.y2) &&
               std::abs(box.x2 - box.x1) <= kEllipseMaxCoordinate &&
               std::abs(box.y2 - box.y1) <= kEllipseMaxCoordinate;
    return box;
}

// The clip rectangle in view coordinates.
PixelRect Raster::view_clip() const {
    return {vp_left_ - origin_x_, vp_top_ - origin_y_, vp_right_ - origin_x_,
            vp_bottom_ - origin_y_};
}

int16_t Raster::set_color(int16_t index) {
    int16_t previous = color_;
    int16_t highest = static_cast<int16_t>(std::max(0, config_.colours - 1));
    color_ = (index < 0 || index > highest) ? highest : index;
    return previous;
}

void Raster::set_bk_color(int32_t colour) { bk_color_ = colour; }

void Raster::move_to(int16_t x, int16_t y) {
    cur_x_ = x;
    cur_y_ = y;
}

// Bresenham from the current point to (x, y), both ends drawn. The segment is
// clipped to the viewport before the loop (clip_steps), so the pixels are
// exactly those of the whole line inside the viewport and a far-away end
// costs nothing.
void Raster::line_to(int16_t x, int16_t y) {
    const int64_t x0 = cur_x_ + origin_x_, y0 = cur_y_ + origin_y_;
    const int64_t x1 = x + origin_x_, y1 = y + origin_y_;
    cur_x_ = x;
    cur_y_ = y;
    if (vp_right_ < vp_left_ || vp_bottom_ < vp_top_) return;

    const int64_t dx = std::llabs(x1 - x0), dy = std::llabs(y1 - y0);
    const int sx = x1 >= x0 ? 1 : -1, sy = y1 >= y0 ? 1 : -1;
    const bool x_major = dx >= dy;
    const int64_t dm = x_major ? dx : dy, dn = x_major ? dy : dx;
    if (dm == 0) {
        plot(static_cast<int>(x0), static_cast<int>(y0));
        return;
    }
    StepRange range =
        x_major ? clip_steps(x0, sx, vp_left_, vp_right_, y0, sy, vp_top_, vp_bottom_, dx, dy)
                : clip_steps(y0, sy, vp_top_, vp_bottom_, x0, sx, vp_left_, vp_right_, dy, dx);
    if (range.first > range.last) return;

    // Error term at the first visible step: f(i) and its remainder.
    const int64_t numerator = 2 * range.first * dn + dm;
    const int64_t minor = numerator / (2 * dm);
    int64_t remainder = numerator % (2 * dm);
    const int64_t px = x0 + sx * (x_major ? range.first : minor);
    const int64_t py = y0 + sy * (x_major ? minor : range.first);
    assert(px >= vp_left_ && px <= vp_right_ && py >= vp_top_ && py <= vp_bottom_);

    const ptrdiff_t pitch = config_.width;
    const ptrdiff_t major_step = x_major ? sx : sy * pitch;
    const ptrdiff_t minor_step = x_major ? sy * pitch : sx;
    const int64_t two_dm = 2 * dm, two_dn = 2 * dn;
    const uint8_t colour = static_cast<uint8_t>(color_);
    uint8_t* p = pixels_.data() + py * pitch + px;
    for (int64_t n = range.last - range.first; n >= 0; --n) {
        *p = colour;
        p += major_step;
        remainder += two_dn;
        if (remainder >= two_dm) {
            remainder -= two_dm;
            p += minor_step;
        }
    }
    dirty_ = true;
}

void Raster::rectangle(int16_t kind, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    const int left = std::min(x1, x2) + origin_x_, right = std::max(x1, x2) + origin_x_;
    const int top = std::min(y1, y2) + origin_y_, bottom = std::max(y1, y2) + origin_y_;
    const uint8_t colour = static_cast<uint8_t>(color_);
    if (kind == RECT_FILL) {
        fill_device_rect(left, top, right, bottom, colour);
    } else if (kind == RECT_BORDER) {
        fill_device_rect(left, top, right, top, colour);
        fill_device_rect(left, bottom, right, bottom, colour);
        fill_device_rect(left, top, left, bottom, colour);
        fill_device_rect(right, top, right, bottom, colour);
    }
}

void Raster::ellipse(int16_t kind, double wx1, double wy1, double wx2, double wy2) {
    const PixelBox box = pixel_box(wx1, wy1, wx2, wy2);
    if (!box.fits || vp_right_ < vp_left_ || vp_bottom_ < vp_top_) return;
    const PixelRect clip = view_clip();
    const uint8_t colour = static_cast<uint8_t>(color_);
    if (box.x1 == box.x2 ||
        box.y1 == box.y2) {  // a flat rectangle: the ellipse is a line or a point
        auto held = [](int64_t v, int64_t lo, int64_t hi) {
            return static_cast<int>(std::clamp(v, lo - 1, hi + 1));
        };
        fill_device_rect(held(box.x1, clip.left, clip.right) + origin_x_,
                         held(box.y1, clip.top, clip.bottom) + origin_y_,
                         held(box.x2, clip.left, clip.right) + origin_x_,
                         held(box.y2, clip.top, clip.bottom) + origin_y_, colour);
        return;
    }
    if (kind == RECT_FILL) {
        ellipse_spans(box.x1, box.y1, box.x2, box.y2, clip,
                      [&](int64_t y, int64_t left, int64_t right) {
                          const int row = static_cast<int>(y) + origin_y_;
                          fill_device_rect(static_cast<int>(left) + origin_x_, row,
                                           static_cast<int>(right) + origin_x_, row, colour);
                      });
        return;
    }
    // The pixels come inside the clip rectangle, on the screen.
    const int64_t pitch = config_.width;
    bool drawn = false;
    ellipse_border(box.x1, box.y1, box.x2, box.y2, clip, [&](int64_t x, int64_t y) {
        pixels_[static_cast<size_t>((y + origin_y_) * pitch + x + origin_x_)] = colour;
        drawn = true;
    });
    dirty_ = dirty_ || drawn;
}

// The pixels of the ellipse whose direction from its centre lies on the
// counter-clockwise sweep (as seen on the screen, y up) from the start ray to
// the end ray. Directions are tested with cross products; the start and end
// directions are taken from the unrounded window centre to the unrounded
// points, and applied at the centre of the pixel rectangle.
void Raster::arc(double wx1, double wy1, double wx2, double wy2, double start_x, double start_y,
                 double end_x, double end_y) {
    const PixelBox box = pixel_box(wx1, wy1, wx2, wy2);
    if (!box.fits || box.x1 == box.x2 || box.y1 == box.y2) return;

    double centre_x = (box.fx1 + box.fx2) / 2, centre_y = (box.fy1 + box.fy2) / 2;
    double vsx, vsy, vex, vey;
    window_point(start_x, start_y, vsx, vsy);
    window_point(end_x, end_y, vex, vey);
    // Directions with y up.
    double sx = vsx - centre_x, sy = centre_y - vsy;
    double ex = vex - centre_x, ey = centre_y - vey;
    constexpr double kAtCentre = 1e-9;  // pixels
    if (std::hypot(sx, sy) < kAtCentre || std::hypot(ex, ey) < kAtCentre) return;

    const double pixel_cx = (static_cast<double>(box.x1) + static_cast<double>(box.x2)) / 2.0;
    const double pixel_cy = (static_cast<double>(box.y1) + static_cast<double>(box.y2)) / 2.0;
    const double turn = cross(sx, sy, ex, ey);
    const bool one_ray =
        std::abs(turn) <= 1e-12 * std::hypot(sx, sy) * std::hypot(ex, ey) && sx * ex + sy * ey > 0;
    ellipse_border(box.x1, box.y1, box.x2, box.y2, view_clip(), [&](int64_t x, int64_t y) {
        const double px = static_cast<double>(x), py = static_cast<double>(y);
        bool keep = one_ray ? ray_meets_square(pixel_cx, pixel_cy, sx, -sy, px, py)
                            : in_sweep(sx, sy, ex, ey, px - pixel_cx, pixel_cy - py);
        if (keep) plot(static_cast<int>(x) + origin_x_, static_cast<int>(y) + origin_y_);
    });
}

int32_t Raster::image_size(int16_t x1, int16_t y1, int16_t x2, int16_t y2) const {
    int64_t width = std::abs(x2 - x1) + 1, height = std::abs(y2 - y1) + 1;
    int64_t bytes = kImageHeader + width * height;
    return static_cast<int32_t>(std::min<int64_t>(bytes, std::numeric_limits<int32_t>::max()));
}

void Raster::get_image(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t* buffer) const {
    Rect requested{std::min(x1, x2) + origin_x_, std::min(y1, y2) + origin_y_,
                   std::max(x1, x2) + origin_x_, std::max(y1, y2) + origin_y_};
    Rect stored = intersect(requested, {0, 0, config_.width - 1, config_.height - 1});
    ImageHeader header{0, 0, 0, 0};
    if (!stored.empty()) {
        header.width = static_cast<int16_t>(stored.right - stored.left + 1);
        header.height = static_cast<int16_t>(stored.bottom - stored.top + 1);
        header.dx = stored.left - requested.left;
        header.dy = stored.top - requested.top;
    }
    std::memcpy(buffer, &header, kImageHeader);
    uint8_t* out = buffer + kImageHeader;
    for (int y = stored.top; y <= stored.bottom && !stored.empty(); ++y) {
        const uint8_t* row = pixels_.data() + static_cast<size_t>(y) * config_.width;
        std::memcpy(out, row + stored.left, static_cast<size_t>(header.width));
        out += header.width;
    }
}

// Writes the stored part of a block at (x + dx, y + dy), clipped to the
// viewport. Action 3 replaces; 0 ors, 1 ands, 2 replaces with the inverse,
// 4 xors (the PC library's actions), all kept within the mode's colours.
void Raster::put_image(int16_t x, int16_t y, const uint8_t* buffer, int16_t action) {
    ImageHeader header;
    std::memcpy(&header, buffer, kImageHeader);
    const int width = header.width, height = header.height;
    if (width <= 0 || height <= 0) return;
    const int left = x + origin_x_ + header.dx, top = y + origin_y_ + header.dy;
    Rect target = intersect({left, top, left + width - 1, top + height - 1},
                            {vp_left_, vp_top_, vp_right_, vp_bottom_});
    if (target.empty()) return;
    const uint8_t mask = static_cast<uint8_t>(std::max(0, config_.colours - 1));
    // The action is chosen once; each row of the target is one span of the
    // block's row and of the screen's.
    const uint8_t* in = buffer + kImageHeader + static_cast<size_t>(target.top - top) * width +
                        (target.left - left);
    uint8_t* out = pixels_.data() + static_cast<size_t>(target.top) * config_.width + target.left;
    const size_t rows = static_cast<size_t>(target.bottom - target.top) + 1;
    const size_t span = static_cast<size_t>(target.right - target.left) + 1;
    auto each_row = [&](auto combine) {
        for (size_t i = 0; i < rows; ++i) {
            const uint8_t* source = in + i * width;
            uint8_t* pixel = out + i * config_.width;
            for (size_t j = 0; j < span; ++j) pixel[j] = combine(pixel[j], source[j]);
        }
    };
    switch (action) {
        case 0:
            each_row([mask](uint8_t p, uint8_t s) { return uint8_t((p | s) & mask); });
            break;
        case 1:
            each_row([](uint8_t p, uint8_t s) { return uint8_t(p & s); });
            break;
        case 2:
            each_row([mask](uint8_t, uint8_t s) { return uint8_t(~s & mask); });
            break;
        case 4:
            each_row([mask](uint8_t p, uint8_t s) { return uint8_t((p ^ s) & mask); });
            break;
        default:
            for (size_t i = 0; i < rows; ++i)
                std::memcpy(out + i * config_.width, in + i * width, span);
            break;
    }
    dirty_ = true;
}

int16_t Raster::read_pixel(int16_t x, int16_t y) const {
    return pixel(x + origin_x_, y + origin_y_);
}

void Raster::clear_screen(int16_t area) {
    const uint8_t colour = background_index(bk_color_, config_.colours);
    const Rect screen{0, 0, config_.width - 1, config_.height - 1};
    Rect r = screen;
    if (area == CLEAR_VIEWPORT) {
        r = {vp_left_, vp_top_, vp_right_, vp_bottom_};
        if (r.empty()) return;  // a viewport wholly off the screen
    } else if (area == CLEAR_TEXT_WINDOW) {
        r = {(text_left_ - 1) * config_.cell_width, (text_top_ - 1) * config_.cell_height,
             text_right_ * config_.cell_width - 1, text_bottom_ * config_.cell_height - 1};
    } else if (area != CLEAR_SCREEN) {
        return;
    }
    if (fill_clipped(pixels_, config_.width, r, screen, colour)) dirty_ = true;
}

int16_t Raster::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= config_.width || y >= config_.height) return 0;
    return pixels_[static_cast<size_t>(y) * config_.width + x];
}

void Raster::plot(int x, int y) {
    if (x < vp_left_ || x > vp_right_ || y < vp_top_ || y > vp_bottom_) return;
    pixels_[static_cast<size_t>(y) * config_.width + x] = static_cast<uint8_t>(color_);
    dirty_ = true;
}

void Raster::fill_device_rect(int x1, int y1, int x2, int y2, uint8_t colour) {
    if (fill_clipped(pixels_, config_.width, {x1, y1, x2, y2},
                     {vp_left_, vp_top_, vp_right_, vp_bottom_}, colour)) {
        dirty_ = true;
    }
}

}  // namespace dev

namespace dev {

Raster::DrawState Raster::draw_state() const {
    return {origin_x_,   origin_y_,  view_width_,  view_height_,   vp_left_,  vp_top_,
            vp_right_,   vp_bottom_, window_set_,  window_invert_, win_x1_,   win_y1_,
            win_x2_,     win_y2_,    color_,       bk_color_,      cur_x_,    cur_y_,
            text_top_,   text_left_, text_bottom_, text_right_,    text_row_, text_column_,
            text_color_, text_wrap_};
}

void Raster::set_draw_state(const DrawState& s) {
    origin_x_ = s.origin_x;
    origin_y_ = s.origin_y;
    view_width_ = s.view_width;
    view_height_ = s.view_height;
    vp_left_ = s.vp_left;
    vp_top_ = s.vp_top;
    vp_right_ = s.vp_right;
    vp_bottom_ = s.vp_bottom;
    window_set_ = s.window_set;
    window_invert_ = s.window_invert;
    win_x1_ = s.win_x1;
    win_y1_ = s.win_y1;
    win_x2_ = s.win_x2;
    win_y2_ = s.win_y2;
    color_ = s.color;
    bk_color_ = s.bk_color;
    cur_x_ = s.cur_x;
    cur_y_ = s.cur_y;
    text_top_ = s.text_top;
    text_left_ = s.text_left;
    text_bottom_ = s.text_bottom;
    text_right_ = s.text_right;
    text_row_ = s.text_row;
    text_column_ = s.text_column;
    text_color_ = s.text_color;
    text_wrap_ = s.text_wrap;
}

}  // namespace dev
