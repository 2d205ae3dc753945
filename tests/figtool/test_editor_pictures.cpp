// Ctrl+E in the editor: the figure as a picture, byte for byte what
// `figtool export` writes of the same figure saved, in every format; a name
// without an extension is an SVG; failures (an unknown extension, a folder
// that cannot be written, a full disk) are told in the error window and
// leave no picture.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editor_support.h"
#include "figtool_support.h"

namespace {

using dev::Step;
using figtool_test::file_bytes;
using figtool_test::run_figtool;

// Control codes: Ctrl with a letter gives its place in the alphabet, 5 for E; Enter is the
// carriage return.
constexpr int16_t ENTER = 13, CTRL_E = 5;

// Starts each test with the figure HOUSE drawn and saved in plan.fig, so that the editor and a
// separate run of figtool have the same figure to draw. Input is scripted: a test queues steps on
// the host, then runs the menu until none are left.
class EditorPictureTest : public test_support::EditorTest<test_support::RecordingHost> {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        begin_editing_session({});
        // One of each element the editor draws, an arc included.
        test_support::open_named_figure("plan.fig", "HOUSE");
        const std::vector<FIG_DETAIL> records = {
            {DETAIL_MOVE, -0.3f, -0.2f},
            {DETAIL_DRAW, 0.1f, -0.2f},
            {DETAIL_DRAW, 0.1f, 0.15f},
            {DETAIL_MOVE, 0.25f, 0.1f},
            {DETAIL_CIRCLE, 0.08f, 0.0f},
            {DETAIL_ELLIPSE_CORNER1, -0.4f, 0.3f},
            {DETAIL_ELLIPSE_CORNER2, -0.2f, 0.2f},
            {DETAIL_MOVE, 0.0f, 0.0f},
            {DETAIL_ARC_CORNER1, -0.1f, 0.1f},
            {DETAIL_ARC_CORNER2, 0.1f, -0.1f},
            {DETAIL_ARC_START, 0.1f, 0.0f},
            {DETAIL_ARC_END, 0.0f, 0.1f},
        };
        for (const FIG_DETAIL& d : records) append_detail(d.type, d.x, d.y);
        // figtool is a program of its own and reads the figure from the file, so it has to be
        // saved before a test compares the two.
        save_figure();
    }
    // Ctrl+E at the menu bar, the name, Enter, and a click on the title
    // (between the buttons), which makes the bar return.
    void picture_key(const std::string& name, bool answer_error = false) {
        host->add({Step::idle(), Step::key(CTRL_E), Step::idle()});
        for (char c : name) host->add(Step::key(c));
        host->add(Step::key(ENTER));
        // Steps are used in the order they are queued, so the answer to the error window has to
        // stand between Enter and the click on the title.
        if (answer_error) test_support::answer_error(*host);
        const test_support::Pixel title = test_support::cell(40, 1);
        host->add({Step::idle(), Step::move(title.x, title.y), Step::idle(), Step::press(),
                   Step::idle(), Step::release()});
        while (host->steps_left() > 0) c_menu(main_menu);
    }
    const test_support::TempDir dir{"editor_pictures"};
};

TEST_F(EditorPictureTest, EachFormatIsWhatFigtoolExportWrites) {
    for (const char* ext : {".svg", ".pdf", ".eps", ".png", ".SVG"}) {
        SCOPED_TRACE(ext);
        const std::string mine = std::string("mine") + ext, theirs = std::string("theirs") + ext;
        picture_key(mine);
        // The text after << is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(host->messages.empty()) << host->messages.front();
        const figtool_test::Outcome run =
            run_figtool({"export", "plan.fig", "HOUSE", "-o", theirs});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<uint8_t> written = file_bytes(mine);
        // Guards the comparison below, which two empty files would also pass.
        EXPECT_GT(written.size(), 100u);
        EXPECT_EQ(written, file_bytes(theirs));
    }
}

TEST_F(EditorPictureTest, ANameWithoutAnExtensionIsAnSvg) {
    picture_key("house");
    ASSERT_TRUE(std::filesystem::exists("house.svg"));
    ASSERT_EQ(run_figtool({"export", "plan.fig", "HOUSE", "-o", "theirs.svg"}).status, 0);
    EXPECT_EQ(file_bytes("house.svg"), file_bytes("theirs.svg"));
}

TEST_F(EditorPictureTest, AnEmptyNameOrEscapeWritesNothing) {
    picture_key("");
    // Key 27 is Escape, pressed after a name has been begun. The steps are queued by hand because
    // picture_key ends the name with Enter.
    host->add({Step::idle(), Step::key(CTRL_E), Step::idle(), Step::key('a'), Step::key(27)});
    const test_support::Pixel title = test_support::cell(40, 1);
    host->add({Step::idle(), Step::move(title.x, title.y), Step::idle(), Step::press(),
               Step::idle(), Step::release()});
    while (host->steps_left() > 0) c_menu(main_menu);
    EXPECT_TRUE(host->messages.empty());
    // rfind with position 0 matches only at the start, so names that begin with plan.fig are
    // accepted and others fail the test.
    for (const auto& entry : std::filesystem::directory_iterator("."))
        EXPECT_EQ(entry.path().filename().string().rfind("plan.fig", 0), 0u) << entry.path();
}

TEST_F(EditorPictureTest, FailuresAreToldAndLeaveNoPicture) {
    struct Failure {
        const char* name;
        const char* said;  // in the message after the name
    };
    // The first message is known to its end. The other two stop at ": " because a reason follows,
    // which is checked below only for having at least 8 characters.
    const std::vector<Failure> failures = {
        {"house.jpg", "house.jpg: name the picture .svg, .pdf, .eps or .png"},
        {"missing/house.svg", "missing/house.svg: "},
        {"/proc/house.pdf", "/proc/house.pdf: "},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.name);
        // The host serves all the rounds, so old messages are dropped for the count of one to hold
        // in each.
        host->messages.clear();
        picture_key(f.name, true);
        ASSERT_EQ(host->messages.size(), 1u);
        EXPECT_EQ(host->messages[0].rfind(f.said, 0), 0u) << host->messages[0];
        if (std::string(f.said).ends_with(": ")) {
            EXPECT_GE(host->messages[0].size(), std::string(f.said).size() + 8)
                << "a reason is given: " << host->messages[0];
        }
        EXPECT_FALSE(std::filesystem::exists(f.name));
    }
}

TEST_F(EditorPictureTest, AFullDiskIsToldAndLeavesTheOldPicture) {
    test_support::put_bytes("keep.png", {'o', 'l', 'd'});
    rlimit kept{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &kept), 0);
    // Writing past the size limit raises SIGXFSZ, which by default kills the process. Ignored, it
    // lets the write fail with an error the editor can report.
    auto* previous = signal(SIGXFSZ, SIG_IGN);
    rlimit small = kept;
    // 64 bytes is less than the picture needs: the format test expects over 100 of the same
    // figure. Only the soft limit is lowered, so it can be raised again without privileges.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    picture_key("keep.png", true);
    // Limit and signal are put back before the checks, since a failed ASSERT leaves the function
    // and later tests in this process would keep them.
    setrlimit(RLIMIT_FSIZE, &kept);
    signal(SIGXFSZ, previous);
    ASSERT_EQ(host->messages.size(), 1u);
    EXPECT_EQ(host->messages[0].rfind("keep.png: ", 0), 0u) << host->messages[0];
    EXPECT_EQ(file_bytes("keep.png"), (std::vector<uint8_t>{'o', 'l', 'd'}));
    // Looks for leftovers under other names too, such as a partly written file beside the old
    // picture.
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "keep.png" || name.rfind("plan.fig", 0) == 0) << "left: " << name;
    }
}

}  // namespace
