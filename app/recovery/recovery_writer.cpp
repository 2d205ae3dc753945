/*
 * Carries out writes and removals of one file, on a worker thread where there is one and otherwise
 * in the caller. write() and remove() both go through hand_over(), which leaves a job in the
 * single slot pending_ and signals wake_; run() takes it out and apply() does the disk work.
 * mutex_ guards the slot, the flags and failure_.
 */
#include "recovery_writer.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "replace_file.h"

namespace {

// A build without threads (the web page's) writes on the editor's thread.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool HAS_THREADS = false;
#else
constexpr bool HAS_THREADS = true;
#endif

}  // namespace

BackgroundFile::BackgroundFile(std::filesystem::path target, Mode mode,
                               std::function<void()> written)
    : target_(std::move(target)), written_(std::move(written)) {
    // The thread may enter run() at once; thread_ is declared last, so the mutex, conditions and
    // flags it uses already exist.
    if (HAS_THREADS && mode == Mode::Background) thread_ = std::thread([this] { run(); });
}

BackgroundFile::~BackgroundFile() {
    if (!thread_.joinable()) return;
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void BackgroundFile::write(std::vector<unsigned char> bytes) {
    hand_over(Job{false, std::move(bytes)});
}

void BackgroundFile::remove() { hand_over(Job{true, {}}); }

void BackgroundFile::hand_over(Job job) {
    if (!thread_.joinable()) {
        const std::string failure = apply(job);
        const std::lock_guard lock(mutex_);
        failure_ = failure;
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        pending_ = std::move(job);  // an older state not yet written is dropped
    }
    wake_.notify_one();
}

void BackgroundFile::finish() {
    std::unique_lock lock(mutex_);
    // Both tests are needed: run() empties pending_ before the job is applied, and busy_ covers
    // that gap. Without a thread neither is ever set, so this returns at once.
    done_.wait(lock, [this] { return !pending_ && !busy_; });
}

std::string BackgroundFile::failure() {
    const std::lock_guard lock(mutex_);
    return failure_;
}

void BackgroundFile::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return pending_ || stop_; });
        if (!pending_) return;  // stopped, with everything written
        const Job job = std::move(*pending_);
        pending_.reset();
        busy_ = true;
        // Unlocked during the disk work, so hand_over() and failure() need not wait for it.
        lock.unlock();
        std::string failure = apply(job);
        lock.lock();
        failure_ = std::move(failure);
        if (written_) {
            // Unlocked so that written_ may call failure(); busy_ is still set, so finish() called
            // from it would never return.
            lock.unlock();
            written_();  // the result is there to look at
            lock.lock();
        }
        busy_ = false;
        done_.notify_all();
    }
}

// Replaced whole and synced, so that a kill or a power cut leaves the
// previous state or this one.
std::string BackgroundFile::apply(const Job& job) const {
    if (job.remove) {
        // A file already gone counts as removed.
        if (::unlink(target_.c_str()) != 0 && errno != ENOENT) return std::strerror(errno);
        return {};
    }
    figfile::ReplaceFile file;
    if (!file.open(target_.string(), figfile::ReplaceFile::Leftovers::Remove, 0600))
        return file.error();
    if (std::fwrite(job.bytes.data(), 1, job.bytes.size(), file.stream()) != job.bytes.size())
        return std::strerror(errno);
    if (!file.commit()) return file.error();
    return {};
}
