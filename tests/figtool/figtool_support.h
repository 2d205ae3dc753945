// Shared helpers of the figtool tests: figures files written through figfile
// (the one writer), their bytes, and figtool run as a program.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "records.h"

namespace figtool_test {

struct StoredFigure {
    std::string name;
    std::vector<FIG_DETAIL> elements;
    uint8_t deleted = 0;
    int16_t slots = -1;  // -1: the allotment of the elements
    float scale = 0.1f, origin_x = 0.0f, origin_y = 0.0f;
};

// Writes the figures one after the other, each record where the one before
// ends; returns the offset of each.
std::vector<int64_t> write_figures_file(const std::string& path,
                                        const std::vector<StoredFigure>& figures);

using test_support::file_bytes;
using test_support::put_bytes;

struct Outcome {
    int status = -1;
    std::string out, err;
};

// Runs figtool with the arguments (each quoted for the shell); prefix is
// shell text run before it in the same shell (limits, traps), runner the
// command that starts it (exec, or exec and a program that runs it).
Outcome run_figtool(const std::vector<std::string>& args, const std::string& prefix = "",
                    const std::string& runner = "exec");
// The same with figtool's standard output sent as output says, in the
// shell's words (">/dev/full", ">&-"); out is then empty.
Outcome run_figtool_output_to(const std::vector<std::string>& args, const std::string& output);

// run_figtool on a thread of its own, for runs that race one another.
std::future<Outcome> start_figtool(const std::vector<std::string>& args);

// A child process that holds the change lock (flock, exclusive) of the file
// at path from its construction until release() or its end.
class LockHolder {
public:
    explicit LockHolder(const std::string& path);
    ~LockHolder() { release(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;
    bool holding() const { return child_ > 0; }
    void release();

private:
    pid_t child_ = -1;
    int release_fd_ = -1;
};

// True when another program holds the change lock of the file at path now.
bool lock_is_held(const std::string& path);

// The drawing elements of an SVG (all but svg, g and title), read with
// expat, with their attributes; the g element's attributes and the title.
struct SvgElement {
    std::string name;
    std::map<std::string, std::string> attributes;
    // The attribute as a number; NaN (which no comparison accepts) when it
    // is missing.
    double number(const std::string& attribute) const;
};

struct SvgRead {
    bool parsed = false;
    std::vector<SvgElement> elements;
    std::map<std::string, std::string> group;  // the attributes of g
    std::string title;
};

SvgRead read_svg(const std::string& svg);

// The lines of a text.
std::vector<std::string> lines(const std::string& text);

// A figure of each element kind, as the editor's insert commands write them.
std::vector<FIG_DETAIL> line_figure();
std::vector<FIG_DETAIL> rectangle_figure();
std::vector<FIG_DETAIL> circle_figure();
std::vector<FIG_DETAIL> arc_figure();
std::vector<FIG_DETAIL> ellipse_figure();

}  // namespace figtool_test
