// Zingl's ellipse walk, entered next to the clip rectangle instead of at its
// start, so that only the visible part is walked.
#include "ellipse.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace dev {

namespace {

using Wide = __int128;

struct Point {
    int64_t i, j;
};

// Both points lie on the same walk, which never goes left or up.
bool later(Point p, Point q) { return p.j != q.j ? p.j > q.j : p.i > q.i; }

// One quarter of the border as Zingl's loop walks it: i counts columns from
// the left edge of the rectangle (0 to last_column, the middle), j rows down
// from the middle row (0 to last_row, the bottom). The loop's error term at
// a point is 16 f(x + 1, y + 1), f being the ellipse's implicit function, so
// each of its decisions is a function of the point alone (error, y_step,
// x_pull below). Two consequences make skipping exact:
// - a run of the walk along a row ends where y_step first holds, and a run
//   down a column where leaves_column first holds; both are monotone along
//   the run, so a binary search finds the end;
// - some points are known to lie on the walk without walking to them: the
//   end of row j's run when the point where y_step first holds in row j
//   cannot have been passed (row_anchor), and likewise for columns
//   (column_anchor). The walk is entered at such a point next to the clip
//   rectangle and followed run by run.
// All values fit in 128 bits for sides up to 2^31.
class Quadrant {
public:
    Quadrant(int64_t a, int64_t b)
        : a_(a),
          b1_(b & 1),
          a2_(Wide{a} * a),
          b2_(Wide{b} * b),
          last_column_(a / 2),
          last_row_(b / 2) {}

    int64_t last_column() const { return last_column_; }

    // The step of Zingl's loop from p (past last_column the loop ends).
    Point next(Point p) const {
        if (!y_step(p.i, p.j)) return {p.i + 1, p.j};
        return {p.i + (leaves_column(p.i, p.j) ? 1 : 0), p.j + 1};
    }

    // The first point of the walk with i >= i_lo and j >= j_lo.
    std::optional<Point> entry(int64_t i_lo, int64_t j_lo) const {
        i_lo = std::max<int64_t>(i_lo, 0);
        j_lo = std::max<int64_t>(j_lo, 0);
        if (i_lo > last_column_ || j_lo > last_row_) return std::nullopt;
        if (i_lo == 0 && j_lo == 0) return Point{0, 0};
        return advance(anchor_before(i_lo, j_lo), i_lo, j_lo);
    }

    // From a point p of the walk, the first point at or after it with
    // i >= i_lo and j >= j_lo, one run at a time; nullopt when the walk
    // ends first.
    std::optional<Point> advance(Point p, int64_t i_lo, int64_t j_lo) const {
        const int64_t monotone_end = last_column_ - 1;  // y_step grows with i up to here
        while (p.i <= last_column_) {
            if (p.i >= i_lo && p.j >= j_lo) return p;
            if (p.i < monotone_end && !y_step(p.i, p.j)) {  // along the row
                const int64_t end = std::min(first_y_step(p.j, p.i), monotone_end);
                if (p.j >= j_lo && end >= i_lo) return Point{i_lo, p.j};
                p.i = end;
            } else if (y_step(p.i, p.j + 1) && !x_pull(p.i, p.j)) {  // down the column
                const int64_t end = std::min(first_leave(p.i, p.j), last_row_ + 1);
                if (p.i >= i_lo && end >= j_lo) return Point{p.i, j_lo};
                p.j = end;
            }
            p = next(p);
        }
        return std::nullopt;
    }

    // Calls visit(i, j) for the points of the walk from p on while they lie
    // in columns up to i_hi and rows up to j_hi, with Zingl's own updates of
    // the error terms from one point to the next.
    // Boxes up to 2^18 pixels keep the error terms within 64 bits, which
    // walk faster.
    template <class Visit>
    void walk(Point p, int64_t i_hi, int64_t j_hi, Visit&& visit) const {
        if (a_ <= (1 << 18) && b2_ <= Wide{1} << 36)
            walk_in<int64_t>(p, i_hi, j_hi, visit);
        else
            walk_in<Wide>(p, i_hi, j_hi, visit);
    }

    template <class Int, class Visit>
    void walk_in(Point p, int64_t i_hi, int64_t j_hi, Visit&& visit) const {
        i_hi = std::min(i_hi, last_column_);
        Int err = static_cast<Int>(error(p.i, p.j));
        Int dx = static_cast<Int>(4 * b2_ * (2 * Wide{p.i} + 1 - a_));
        Int dy = static_cast<Int>(4 * a2_ * (2 * Wide{p.j} + 1 + b1_));
        const Int step_x = static_cast<Int>(8 * b2_), step_y = static_cast<Int>(8 * a2_);
        while (p.i <= i_hi && p.j <= j_hi) {
            visit(p.i, p.j);
            const Int e2 = 2 * err;
            if (e2 <= dy) {
                ++p.j;
                err += dy += step_y;
            }
            if (e2 >= dx || 2 * err > dy) {
                ++p.i;
                err += dx += step_x;
            }
        }
    }

    // The row the loop stands on when it ends: flat ellipses draw their tips
    // in the last column from there down to last_row.
    int64_t exit_row() const {
        Point p = entry(last_column_, 0).value_or(Point{last_column_, 0});
        while (p.i == last_column_) {
            if (y_step(p.i, p.j + 1) && !x_pull(p.i, p.j))
                p.j = std::min(first_leave(p.i, p.j), last_row_ + 1);
            p = next(p);
        }
        return p.j;
    }

private:
    Wide error(int64_t i, int64_t j) const {
        const Wide u = 2 * Wide{i} + 2 - a_, v = 2 * Wide{j} + 2 + b1_;
        return b2_ * u * u + a2_ * v * v - a2_ * b2_;
    }
    // Zingl's "e2 <= dy": the loop steps down.
    bool y_step(int64_t i, int64_t j) const {
        return 2 * error(i, j) <= 4 * a2_ * (2 * Wide{j} + 1 + b1_);
    }
    // Zingl's "e2 >= dx": a step down is also a step right.
    bool x_pull(int64_t i, int64_t j) const {
        return 2 * error(i, j) >= 4 * b2_ * (2 * Wide{i} + 1 - a_);
    }
    // After a step down from (i, j), whether the walk also steps right.
    bool leaves_column(int64_t i, int64_t j) const { return x_pull(i, j) || !y_step(i, j + 1); }

    // The first i in [lo, last_column - 1] where y_step holds in row j;
    // last_column when there is none.
    int64_t first_y_step(int64_t j, int64_t lo) const {
        return first_where(lo, last_column_, [&](int64_t i) { return y_step(i, j); });
    }

    // The first j in [lo, last_row + 1] where column i is left; last_row + 2
    // when there is none.
    int64_t first_leave(int64_t i, int64_t lo) const {
        return first_where(lo, last_row_ + 2, [&](int64_t j) { return leaves_column(i, j); });
    }

    // The first k in [lo, hi) where holds(k), hi when there is none; holds
    // is false up to some point and true after it.
    template <class Predicate>
    static int64_t first_where(int64_t lo, int64_t hi, Predicate holds) {
        while (lo < hi) {
            const int64_t mid = lo + (hi - lo) / 2;
            if (holds(mid))
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    }

    // The last point of row j's run, when it is known without walking: the
    // walk enters row j at or before the first column where y_step holds,
    // because that column is not left before row j.
    std::optional<Point> row_anchor(int64_t j) const {
        if (j < 0 || j > last_row_) return std::nullopt;
        const int64_t i = first_y_step(j, 0);
        if (i >= last_column_ || (j > 0 && x_pull(i, j - 1))) return std::nullopt;
        return Point{i, j};
    }

    // The last point of column i's run, likewise: the walk enters column i
    // at or before the first row where it would leave it, because row j's
    // run reaches column i.
    std::optional<Point> column_anchor(int64_t i) const {
        if (i < 0 || i > last_column_) return std::nullopt;
        const int64_t j = first_leave(i, 0);
        if (j > last_row_ + 1 || (i > 0 && y_step(i - 1, j))) return std::nullopt;
        return Point{i, j};
    }

    // A point of the walk before the first one with i >= i_lo and
    // j >= j_lo, a few runs before it: anchors are sought back from where
    // the walk about reaches row j_lo, or column i_lo when it gets there
    // later. (0, 0) is always on the walk.
    Point anchor_before(int64_t i_lo, int64_t j_lo) const {
        int64_t near_i = first_y_step(j_lo, 0), near_j = j_lo;
        if (near_i < i_lo) {
            near_i = i_lo;
            near_j = first_leave(i_lo, 0);
        }
        Point best{0, 0};
        for (int64_t k = 1;; k = k < 8 ? k + 1 : 2 * k) {
            bool found = false;
            for (const std::optional<Point>& anchor :
                 {row_anchor(near_j - k), column_anchor(near_i - k)}) {
                if (!anchor || (anchor->i >= i_lo && anchor->j >= j_lo)) continue;
                if (later(*anchor, best)) best = *anchor;
                found = true;
            }
            if (found || (near_j - k < 0 && near_i - k < 0)) return best;
        }
    }

    int64_t a_, b1_;
    Wide a2_, b2_;
    int64_t last_column_, last_row_;
};

// The rectangle's corners in order, and the first rows of the lower and the
// upper half.
struct Frame {
    int64_t left, top, right, bottom, lower, upper;

    Frame(int64_t x1, int64_t y1, int64_t x2, int64_t y2)
        : left(std::min(x1, x2)),
          top(std::min(y1, y2)),
          right(std::max(x1, x2)),
          bottom(std::max(y1, y2)) {
        const int64_t b = bottom - top;
        lower = top + (b + 1) / 2;
        upper = lower - (b & 1);
    }

    int64_t x(bool mirrored, int64_t i) const { return mirrored ? right - i : left + i; }
    int64_t y(bool mirrored, int64_t j) const { return mirrored ? upper - j : lower + j; }
    // The rows j of one half that lie between two device rows.
    std::pair<int64_t, int64_t> rows(bool mirrored, int64_t top_y, int64_t bottom_y) const {
        return mirrored ? std::pair{upper - bottom_y, upper - top_y}
                        : std::pair{top_y - lower, bottom_y - lower};
    }
};

}  // namespace

void ellipse_border(int64_t x1, int64_t y1, int64_t x2, int64_t y2, PixelRect clip,
                    const std::function<void(int64_t x, int64_t y)>& plot) {
    const Frame f(x1, y1, x2, y2);
    const Quadrant quarter(f.right - f.left, f.bottom - f.top);
    const int64_t last = quarter.last_column(), last_row = (f.bottom - f.top) / 2;
    // The clip rectangle in the quarter's columns and rows, for each of the
    // four mirror images; images that see the same part share one walk.
    struct Part {
        int64_t i_lo, i_hi, j_lo, j_hi;
        bool operator==(const Part&) const = default;
    };
    std::array<Part, 4> parts;
    for (int mirror = 0; mirror < 4; ++mirror) {
        const bool flip_x = (mirror & 1) != 0, flip_y = (mirror & 2) != 0;
        const auto [i_lo, i_hi] = flip_x ? std::pair{f.right - clip.right, f.right - clip.left}
                                         : std::pair{clip.left - f.left, clip.right - f.left};
        const auto [j_lo, j_hi] = f.rows(flip_y, clip.top, clip.bottom);
        parts[mirror] = {std::max<int64_t>(i_lo, 0), std::min(i_hi, last),
                         std::max<int64_t>(j_lo, 0), std::min(j_hi, last_row)};
    }
    std::optional<int64_t> exit_row;
    for (int first = 0; first < 4; ++first) {
        const Part& part = parts[first];
        if (part.i_lo > part.i_hi || part.j_lo > part.j_hi ||
            std::find(parts.begin(), parts.begin() + first, part) != parts.begin() + first)
            continue;
        std::array<int, 4> images{};
        int count = 0;
        for (int mirror = first; mirror < 4; ++mirror)
            if (parts[mirror] == part) images[count++] = mirror;
        auto plot_images = [&](int64_t i, int64_t j) {
            for (int n = 0; n < count; ++n) plot(f.x(images[n] & 1, i), f.y(images[n] & 2, j));
        };
        if (const std::optional<Point> p = quarter.entry(part.i_lo, part.j_lo))
            quarter.walk(*p, part.i_hi, part.j_hi, plot_images);
        if (part.i_hi < last) continue;
        // A flat ellipse's loop ends before the bottom row: its tips go on down
        // the last column.
        if (!exit_row) exit_row = quarter.exit_row();
        for (int64_t j = std::max(*exit_row, part.j_lo); j <= part.j_hi; ++j) plot_images(last, j);
    }
}

void ellipse_spans(int64_t x1, int64_t y1, int64_t x2, int64_t y2, PixelRect clip,
                   const std::function<void(int64_t y, int64_t left, int64_t right)>& span) {
    const Frame f(x1, y1, x2, y2);
    const Quadrant quarter(f.right - f.left, f.bottom - f.top);
    for (bool flip_y : {false, true}) {
        auto [j_lo, j_hi] = f.rows(flip_y, clip.top, clip.bottom);
        j_lo = std::max<int64_t>(j_lo, 0);
        j_hi = std::min(j_hi, (f.bottom - f.top) / 2);
        std::optional<Point> p = quarter.entry(0, j_lo);
        for (int64_t j = j_lo; j <= j_hi; ++j) {
            if (p) p = quarter.advance(*p, 0, j);
            // Rows below the end of the walk hold only the tips.
            const int64_t first = p && p->j == j ? p->i : quarter.last_column();
            const int64_t left = std::max(f.left + first, clip.left);
            const int64_t right = std::min(f.right - first, clip.right);
            if (left <= right) span(f.y(flip_y, j), left, right);
        }
    }
}

}  // namespace dev
