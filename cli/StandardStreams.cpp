#include "cli/StandardStreams.h"

#include <fcntl.h>
#include <unistd.h>

namespace corvanel::cli {

namespace {

// True when fd was open; a closed one is filled with /dev/null (the lowest free descriptor).
bool Hold(int fd) {
    if (fcntl(fd, F_GETFD) != -1)
        return true;
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0 && null != fd) {
        dup2(null, fd);
        ::close(null);
    }
    return false;
}

} // namespace

TStandardStreams HoldStandardDescriptors() {
    TStandardStreams streams;
    // In order, so that each /dev/null lands on the descriptor being filled.
    streams.InputOpen = Hold(STDIN_FILENO);
    streams.OutputOpen = Hold(STDOUT_FILENO);
    Hold(STDERR_FILENO);
    return streams;
}

} // namespace corvanel::cli
