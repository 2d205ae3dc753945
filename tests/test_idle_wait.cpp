// An editor at rest sleeps: after a few polls that bring nothing the
// machine sleeps on the host's queue with no time limit, and the desktop
// host's sleep ends only for an event or a wake-up, such as the one the
// recovery writer sends when a write ends (whose failure is then told
// without waiting for another change).
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "editor_support.h"
#include "recovery.h"
#include "recovery_writer.h"
#include "sdl_host.h"

namespace {

namespace fs = std::filesystem;
using dev::Step;
using std::chrono::milliseconds;

// A scripted host that writes down each wait the machine asks of it.
class WaitingHost final : public dev::ScriptedHost {
public:
    std::vector<std::optional<milliseconds>> waits;
    bool wait(std::optional<milliseconds> limit) override {
        waits.push_back(limit);
        return false;
    }
};

class MachineRestTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto owned = std::make_unique<WaitingHost>();
        host = owned.get();
        dev::install_host(std::move(owned));
    }
    void TearDown() override { dev::install_host(nullptr); }
    WaitingHost* host = nullptr;
};

// Pumps that find nothing: the first ones return at once (the loop that
// pumps still has to look at what came last), then each one sleeps, with
// no time limit. An event starts the count again; catching up never sleeps.
TEST_F(MachineRestTest, PumpsSleepWithoutALimitOnceNothingComes) {
    host->add({Step::key('a'), Step::idle(4), Step::key('b'), Step::idle(3)});
    dev::pump();  // 'a'
    dev::pump();
    dev::pump();
    EXPECT_TRUE(host->waits.empty()) << "two empty polls after an event do not sleep";
    dev::pump();
    ASSERT_EQ(host->waits.size(), 1u);
    EXPECT_FALSE(host->waits[0].has_value()) << "no timer is due: no time limit";
    dev::pump();
    EXPECT_EQ(host->waits.size(), 2u) << "at rest, every pump sleeps";
    dev::pump();  // 'b'
    dev::pump();
    dev::pump();
    EXPECT_EQ(host->waits.size(), 2u);
    dev::catch_up();
    EXPECT_EQ(host->waits.size(), 2u) << "catching up takes what is there";
    EXPECT_EQ(host->steps_left(), 0u);
}

// The desktop host on SDL's dummy driver (chosen, so it counts as a
// display), its window open.
class SdlWaitTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        dev::install_host(dev::make_sdl_host());
        ASSERT_NE(dev::set_video_mode(0x12), 0) << SDL_GetError();
        std::vector<dev::InputEvent> started;
        host().poll(started);  // what SDL sent for the window's start
    }
    void TearDown() override {
        dev::install_host(nullptr);
        ::unsetenv("SDL_VIDEODRIVER");
    }
    static dev::Host& host() { return *dev::machine().host; }

    // Waits with no time limit while another thread, after a pause, marks
    // that it is about to wake the wait and then does so; true when the
    // wait ended only after that mark, and by it. (Should the waker not end
    // the wait, the thread ends it after some seconds, and the case fails.)
    static bool woken_only_by(const std::function<void()>& waker) {
        std::mutex mutex;
        std::condition_variable ended;
        bool sent = false, returned = false, rescued = false;
        std::thread other([&] {
            std::this_thread::sleep_for(milliseconds(300));
            {
                const std::lock_guard lock(mutex);
                sent = true;
            }
            waker();
            std::unique_lock lock(mutex);
            if (!ended.wait_for(lock, std::chrono::seconds(10), [&] { return returned; })) {
                rescued = true;
                lock.unlock();
                dev::wake();
            }
        });
        const bool something = host().wait(std::nullopt);
        bool after = false;
        {
            const std::lock_guard lock(mutex);
            after = sent;
            returned = true;
        }
        ended.notify_one();
        other.join();
        return something && after && !rescued;
    }
};

TEST_F(SdlWaitTest, AWaitWithoutALimitEndsForAWakeUp) {
    EXPECT_TRUE(woken_only_by([] { dev::wake(); }));
    std::vector<dev::InputEvent> events;
    host().poll(events);
    EXPECT_TRUE(events.empty()) << "the wake-up is no input";
}

TEST_F(SdlWaitTest, AWaitWithALimitEndsWithNothing) { EXPECT_FALSE(host().wait(milliseconds(20))); }

TEST_F(SdlWaitTest, TheRecoveryWriterEndsTheWaitWhenItsWriteIsDone) {
    const test_support::TempDir dir("idle_wait");
    BackgroundFile file(dir.file("recovery.fig"), BackgroundFile::Mode::Background,
                        [] { dev::wake(); });
    EXPECT_TRUE(woken_only_by([&] { file.write({1, 2, 3}); }));
    file.finish();
    EXPECT_EQ(fs::file_size(dir.file("recovery.fig")), 3u);
}

// A recording host that counts the wake-ups sent to it (from the writer's
// thread).
class WakingHost final : public test_support::RecordingHost {
public:
    std::atomic<int> wakes = 0;
    void wake() override { ++wakes; }
};

// Each recovery write ends the editor's wait, and the wait at the menu bar
// tells a failed write once it has ended, with no further change needed.
class RecoveryAtRestTest : public test_support::EditorTest<WakingHost> {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        begin_editing_session(dir_.file("state"));
    }

private:
    const test_support::TempDir dir_{"idle_recovery"};
};

TEST_F(RecoveryAtRestTest, AFailedWriteIsToldAtTheNextWait) {
    append_detail(DETAIL_MOVE, 0.1, 0.1);
    track_changes();
    finish_recovery_writes();
    EXPECT_EQ(host->wakes, 1) << "the write woke the editor";
    const fs::path path = recovery_file_path();
    ASSERT_TRUE(fs::exists(path));
    fs::remove(path);
    fs::create_directory(path);  // in the way of the next write
    append_detail(DETAIL_DRAW, 0.2, 0.1);
    track_changes();
    finish_recovery_writes();
    test_support::answer_error(*host);
    c_run_wait_hook(WaitPlace::menu_bar);  // nothing changed since
    EXPECT_EQ(host->messages,
              (test_support::Messages{"Recovery file " + path.string() +
                                      " not written: it is a folder, not a regular file."}));
    fs::remove(path);
}

}  // namespace
