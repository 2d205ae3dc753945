/*
 * Writes figures files for the figtool tests, runs the program through the shell and reads back
 * what it produced. The ways of running it meet in one function, which collects the exit status
 * and both outputs from a fresh temporary directory, so that racing runs do not share files. The
 * file lock is held by a forked child steered through two pipes: one reports that the lock is
 * taken, and closing the other gives it up. SVG text passes through expat callbacks that fill one
 * structure handed to them as user data.
 */
#include "figtool_support.h"

#include <expat.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "figfile.h"

namespace figtool_test {

std::vector<int64_t> write_figures_file(const std::string& path,
                                        const std::vector<StoredFigure>& figures) {
    FILE* out = std::fopen(path.c_str(), "w+b");
    if (out == nullptr) throw std::runtime_error("cannot write " + path);
    std::vector<int64_t> offsets;
    int64_t offset = 0;
    for (const StoredFigure& f : figures) {
        FIG_HEADER h{FIG_VERSION, 0, f.deleted, {}, f.scale, f.origin_x, f.origin_y};
        std::snprintf(h.name, sizeof h.name, "%s", f.name.c_str());
        const int16_t slots =
            f.slots >= 0 ? f.slots : figfile::allotment(static_cast<int16_t>(f.elements.size()));
        figfile::write_record(out, offset, h, f.elements, slots);
        offsets.push_back(offset);
        // The size follows from the slots, not from the elements in use, so spare slots move the
        // next record further on.
        offset += figfile::record_size(slots);
    }
    std::fclose(out);
    return offsets;
}

namespace {

std::string quoted(const std::string& arg) {
    std::string q = "'";
    // A single quote cannot stand inside single quotes, so the string is closed, an escaped quote
    // added and the string reopened: it's becomes 'it'\''s'.
    for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// figtool run with its standard output sent where output says (shell text;
// empty: into out).
Outcome run_figtool_sending(const std::vector<std::string>& args, const std::string& prefix,
                            const std::string& runner, const std::string& output) {
    char dir[] = "/tmp/figtool_runXXXXXX";
    if (mkdtemp(dir) == nullptr) throw std::runtime_error("mkdtemp");
    const std::string out = std::string(dir) + "/out", err = std::string(dir) + "/err";
    std::string command = prefix + " " + runner + " " + quoted(FIGTOOL_PATH);
    for (const std::string& a : args) {
        command += ' ';
        command += quoted(a);
    }
    // Shell text in output goes in unquoted, so that its redirections work. The file out is then
    // not created, and slurp gives an empty string for it.
    command += (output.empty() ? " >" + quoted(out) : " " + output) + " 2>" + quoted(err);
    const int raw = std::system(("sh -c " + quoted(command)).c_str());
    Outcome run;
    // Death by a signal counts as 128 plus its number, as shells report it: SIGKILL (9) gives 137,
    // whether a shell passes it on as an exit status or is itself the process killed.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    run.out = slurp(out);
    run.err = slurp(err);
    std::remove(out.c_str());
    std::remove(err.c_str());
    std::remove(dir);
    return run;
}

}  // namespace

std::future<Outcome> start_figtool(const std::vector<std::string>& args) {
    // The arguments are copied into the thread, since the caller's vector may be gone before it
    // runs.
    return std::async(std::launch::async, [args] { return run_figtool(args); });
}

LockHolder::LockHolder(const std::string& path) {
    int ready[2], hold[2];
    // Close-on-exec, so that no program started meanwhile keeps the pipe
    // open and with it the lock.
    if (pipe2(ready, O_CLOEXEC) != 0) return;
    if (pipe2(hold, O_CLOEXEC) != 0) {
        close(ready[0]);
        close(ready[1]);
        return;
    }
    const pid_t child = fork();
    if (child == 0) {
        // Only calls that are safe after a fork: the lock, a byte to say it
        // is held, then a wait for the end of the pipe.
        close(ready[0]);
        // The child must drop its own copy of the writing end; with it open, the read below would
        // never see the end of the pipe and release() would wait for ever.
        close(hold[1]);
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        char byte = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 'L' : 'x';
        if (write(ready[1], &byte, 1) != 1) _exit(1);
        while (read(hold[0], &byte, 1) > 0) {
        }
        // Ending the process closes fd and so frees the lock; _exit also skips the exit handlers
        // and stdio buffers copied from the parent.
        _exit(0);
    }
    // With the parent's copy closed, a child that dies before writing its byte ends the read below
    // instead of blocking it.
    close(ready[1]);
    close(hold[0]);
    char byte = 0;
    if (child > 0 && read(ready[0], &byte, 1) == 1 && byte == 'L') {
        child_ = child;
        release_fd_ = hold[1];
    } else {
        close(hold[1]);
        if (child > 0) waitpid(child, nullptr, 0);
    }
    close(ready[0]);
}

void LockHolder::release() {
    if (child_ <= 0) return;
    // The pipe is closed before the wait, because its end is what makes the child exit. After
    // waitpid the lock is free.
    close(release_fd_);
    waitpid(child_, nullptr, 0);
    child_ = -1;
    release_fd_ = -1;
}

bool lock_is_held(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // A flock belongs to one opening of the file, so this fresh one conflicts even with a lock
    // held in the same process. If the lock is gained here, close gives it up at once.
    const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return held;
}

Outcome run_figtool(const std::vector<std::string>& args, const std::string& prefix,
                    const std::string& runner) {
    return run_figtool_sending(args, prefix, runner, "");
}

Outcome run_figtool_output_to(const std::vector<std::string>& args, const std::string& output) {
    return run_figtool_sending(args, "", "exec", output);
}

double SvgElement::number(const std::string& attribute) const {
    const auto found = attributes.find(attribute);
    return found == attributes.end() ? NAN : std::stod(found->second);
}

namespace {

struct SvgReading {
    SvgRead read;
    bool in_title = false;
};

void start_element(void* data, const XML_Char* name, const XML_Char** attrs) {
    auto& r = *static_cast<SvgReading*>(data);
    const std::string n = name;
    r.in_title = n == "title";
    if (n == "svg" || n == "title") return;
    std::map<std::string, std::string> attributes;
    for (int i = 0; attrs[i] != nullptr; i += 2) attributes[attrs[i]] = attrs[i + 1];
    if (n == "g")
        r.read.group = attributes;
    else
        r.read.elements.push_back({n, attributes});
}

void end_element(void* data, const XML_Char*) { static_cast<SvgReading*>(data)->in_title = false; }

void text(void* data, const XML_Char* text, int length) {
    auto& r = *static_cast<SvgReading*>(data);
    // expat may deliver one text in several pieces, hence append.
    if (r.in_title) r.read.title.append(text, static_cast<size_t>(length));
}

}  // namespace

SvgRead read_svg(const std::string& svg) {
    SvgReading reading;
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(parser, &reading);
    XML_SetElementHandler(parser, start_element, end_element);
    XML_SetCharacterDataHandler(parser, text);
    // The last argument marks the text as complete, so an unclosed element is an error too.
    // Elements read before an error stay in the result.
    reading.read.parsed = XML_Parse(parser, svg.data(), static_cast<int>(svg.size()), 1) != 0;
    XML_ParserFree(parser);
    return reading.read;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

std::vector<FIG_DETAIL> line_figure() {
    return {{DETAIL_MOVE, -0.3f, -0.1f}, {DETAIL_DRAW, 0.2f, 0.15f}, {DETAIL_DRAW, 0.25f, -0.2f}};
}

std::vector<FIG_DETAIL> rectangle_figure() {
    return {{DETAIL_MOVE, -0.2f, -0.1f},
            {DETAIL_DRAW, 0.3f, -0.1f},
            {DETAIL_DRAW, 0.3f, 0.2f},
            {DETAIL_DRAW, -0.2f, 0.2f},
            {DETAIL_DRAW, -0.2f, -0.1f}};
}

std::vector<FIG_DETAIL> circle_figure() {
    return {{DETAIL_MOVE, 0.05f, -0.02f}, {DETAIL_CIRCLE, 0.15f, 0.0f}};
}

// Centre (0, 0), radius 0.2, from the ray at 0 degrees to the ray at 135.
std::vector<FIG_DETAIL> arc_figure() {
    // The corners span the box of the circle. The start lies 0.3 from the centre and the end about
    // 0.14, so neither is on the circle of radius 0.2: they give directions only.
    return {{DETAIL_MOVE, 0.0f, 0.0f},
            {DETAIL_ARC_CORNER1, -0.2f, 0.2f},
            {DETAIL_ARC_CORNER2, 0.2f, -0.2f},
            {DETAIL_ARC_START, 0.3f, 0.0f},
            {DETAIL_ARC_END, -0.1f, 0.1f}};
}

std::vector<FIG_DETAIL> ellipse_figure() {
    return {{DETAIL_ELLIPSE_CORNER1, -0.3f, -0.1f}, {DETAIL_ELLIPSE_CORNER2, 0.2f, 0.15f}};
}

}  // namespace figtool_test
