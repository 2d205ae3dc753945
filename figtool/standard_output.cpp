#include "standard_output.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "report.h"

namespace figtool {

// Every byte, or -1 with the reason of the call that failed kept. A short
// write (a nearly full disk, a pipe whose reader left) is not an error of
// its own: the next call for the rest says why it stopped.
ssize_t CheckedOutput::write(void* cookie, const char* data, size_t size) {
    auto* self = static_cast<CheckedOutput*>(cookie);
    size_t done = 0;
    while (done < size) {
        const ssize_t put = self->calls_.write(self->fd_, data + done, size - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            if (self->error_ == 0) self->error_ = put < 0 ? errno : EIO;
            return -1;
        }
        self->written_ = true;
        done += static_cast<size_t>(put);
    }
    return static_cast<ssize_t>(size);
}

CheckedOutput::CheckedOutput(int fd, OutputCalls calls) : fd_(fd), calls_(calls) {
    stream_ = ::fopencookie(this, "w", cookie_io_functions_t{nullptr, &write, nullptr, nullptr});
    if (stream_ == nullptr) return;  // stdout as it is, checked at the end all the same
    // Line by line to a terminal, as stdout would be; in large blocks else.
    std::setvbuf(stream_, nullptr, ::isatty(fd_) == 1 ? _IOLBF : _IOFBF, 1 << 16);
    saved_ = stdout;
    stdout = stream_;
}

CheckedOutput::~CheckedOutput() {
    if (stream_ == nullptr) return;
    stdout = saved_;
    std::fclose(stream_);
}

int CheckedOutput::close(int status) {
    if (stream_ != nullptr) {
        if (std::fflush(stream_) != 0 && error_ == 0) error_ = EIO;
        std::fclose(stream_);
        stream_ = nullptr;
        stdout = saved_;
    } else {
        errno = 0;
        if (std::fflush(stdout) != 0 && error_ == 0) error_ = errno != 0 ? errno : EIO;
        written_ = true;  // not known: a failed close counts
    }
    // The descriptor's own close: a file system that writes late tells here.
    // A descriptor closed before the run is no failure when nothing went to it.
    if (calls_.close(fd_) != 0 && error_ == 0 && written_ && errno != EINTR) error_ = errno;
    if (error_ == 0) return status;
    report_usage(std::string("write error: ") + std::strerror(error_));
    return std::max(status, EXIT_TROUBLE);
}

}  // namespace figtool
