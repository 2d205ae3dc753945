// The writes of one file made off the editor's thread: the editor hands over
// the bytes the file is to hold (or its removal) and goes on at once; a
// thread of its own replaces the file and syncs it. States handed over while
// a write runs are coalesced: only the latest is written next, so the file
// is never more than one write behind the screen. Each write done off the
// editor's thread is announced (written), so that the editor can look at
// its result at once.
#pragma once

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class BackgroundFile {
public:
    enum class Mode { Background, Waited };  // Waited: written before write() returns
    // written is called on the writer's thread after each write.
    BackgroundFile(std::filesystem::path target, Mode mode, std::function<void()> written = {});
    BackgroundFile(const BackgroundFile&) = delete;
    BackgroundFile& operator=(const BackgroundFile&) = delete;
    // Finishes what was handed over.
    ~BackgroundFile();

    void write(std::vector<unsigned char> bytes);
    void remove();
    // Waits until the file holds the last state handed over.
    void finish();
    // Why the last write failed; empty when it succeeded.
    std::string failure();

private:
    struct Job {
        bool remove = false;
        std::vector<unsigned char> bytes;
    };
    void hand_over(Job job);
    void run();
    std::string apply(const Job& job) const;

    const std::filesystem::path target_;
    const std::function<void()> written_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::optional<Job> pending_;
    bool busy_ = false;
    bool stop_ = false;
    std::string failure_;
    std::thread thread_;  // not started when writes are waited for
};
