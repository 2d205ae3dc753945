#include "standard_output.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "report.h"

namespace figtool {

ssize_t CheckedOutput::write(void* cookie, const char* data, size_t size) {
    auto* self = static_cast<CheckedOutput*>(cookie);
    ssize_t done;
    do done = ::write(STDOUT_FILENO, data, size);
    while (done < 0 && errno == EINTR);
    if (done < 0 && self->error_ == 0) self->error_ = errno;
    if (done > 0) self->written_ = true;
    return done;
}

CheckedOutput::CheckedOutput() {
    stream_ = ::fopencookie(this, "w", cookie_io_functions_t{nullptr, &write, nullptr, nullptr});
    if (stream_ == nullptr) return;  // stdout as it is, checked at the end all the same
    // Line by line to a terminal, as stdout would be; in large blocks else.
    std::setvbuf(stream_, nullptr, ::isatty(STDOUT_FILENO) == 1 ? _IOLBF : _IOFBF, 1 << 16);
    saved_ = stdout;
    stdout = stream_;
}

CheckedOutput::~CheckedOutput() {
    if (stream_ == nullptr) return;
    stdout = saved_;
    std::fclose(stream_);
}

int CheckedOutput::close(int status) {
    FILE* const out = stdout;
    errno = 0;
    if (std::fflush(out) != 0 && error_ == 0) error_ = errno != 0 ? errno : EIO;
    if (std::ferror(out) && error_ == 0) error_ = errno != 0 ? errno : EIO;
    if (stream_ != nullptr) {
        std::fclose(stream_);
        stream_ = nullptr;
        stdout = saved_;
    } else {
        written_ = true;  // not known: a failed close counts
    }
    // The descriptor's own close: a file system that writes late tells here.
    // A descriptor closed before the run is no failure when nothing went to it.
    errno = 0;
    if (std::fclose(stdout) != 0 && error_ == 0 && written_) error_ = errno != 0 ? errno : EIO;
    if (error_ == 0) return status;
    report_usage(std::string("write error: ") + std::strerror(error_));
    return std::max(status, EXIT_TROUBLE);
}

}  // namespace figtool
