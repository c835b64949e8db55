/*
 * Builds the two kinds of EncoderOutput that the encoder queue writes to: one feeds a started
 * program's standard input, and one writes 16-bit PCM to a file, a pipe, a device or descriptor 1.
 * For a program, finish() turns a failed exit status into a sentence and turns its captured
 * standard error into at most ten short lines of plain text. For a path, createFileOutput picks
 * the class by what the target is. A regular file goes through WavFileWriter, which can rewrite
 * its header. A pipe, character device or socket gets a StreamOutput, with a header of unknown
 * length written first.
 */
#include "audio/encode/Outputs.h"

#include "audio/encode/ChildProcess.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvanel::audio::encode {

namespace {

// At most this many of the program's last non-blank lines are kept with its result.
constexpr std::size_t kProgramLines = 10;
// How long a program may take to finish its file once its input is closed (a long M4A is
// rewritten for fast start at the end); then it is ended.
constexpr std::chrono::milliseconds kEndWait{std::chrono::minutes(2)};
// The same after the export was stopped: the user is waiting for it to end.
constexpr std::chrono::milliseconds kStoppedEndWait{std::chrono::seconds(3)};
// Longest kept line in bytes; a longer one is cut back to a UTF-8 character boundary at or below
// this length.
constexpr std::size_t kProgramLineBytes = 300;

// Why the program failed, as a sentence: a program killed by SIGPIPE lost the reader of its
// own output (a pipe closed downstream), which is the cause worth naming.
std::string programFailure(const ExitStatus& status) {
    // A normal exit is checked first; signalNumber is read only when the program did not exit.
    if (status.exited)
        return "the encoder ended with exit status " + std::to_string(status.code);
    if (status.signalNumber == SIGPIPE)
        return "the reader of the encoder's output went away (broken pipe)";
    return "the encoder was killed by signal " + std::to_string(status.signalNumber) + " (" +
           strsignal(status.signalNumber) + ")";
}

// The last lines of a program's standard error as plain text: carriage returns (progress
// meters) end lines too, control characters go, blank lines are dropped.
std::string lastLines(const std::string& text) {
    // Starts with one empty line to append to. A line break opens a new line only when the current
    // one has text, so runs such as "\r\n" make no empty entries. Example: "50%\r100%\n" gives
    // "50%", "100%" and a trailing empty line, which the loop below skips.
    std::vector<std::string> lines(1);
    for (const char c : text) {
        if (c == '\n' || c == '\r') {
            if (!lines.back().empty())
                lines.emplace_back();
        } else if (c == '\t') {
            lines.back() += ' ';
        } else if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) {
            lines.back() += c;
        }
    }
    std::string kept;
    std::size_t taken = 0;
    // Walks from the last line backwards and prepends each kept one, so the original order
    // survives. Lines of only spaces (tabs became spaces) are skipped and do not count toward the
    // limit.
    for (auto line = lines.rbegin(); line != lines.rend() && taken < kProgramLines; ++line) {
        if (line->find_first_not_of(' ') == std::string::npos)
            continue;
        if (line->size() > kProgramLineBytes) {
            // cut is the first byte dropped; while it is a UTF-8 continuation byte (10xxxxxx), cut
            // moves back to that character's lead byte. Example: a 400-byte line whose bytes 299
            // and 300 form one two-byte character is cut to 299 bytes.
            std::size_t cut = kProgramLineBytes;
            while (cut > 0 && (static_cast<unsigned char>((*line)[cut]) & 0xC0) == 0x80)
                --cut;
            line->resize(cut);
        }
        kept = *line + (kept.empty() ? "" : "\n") + kept;
        ++taken;
    }
    return kept;
}

class ProgramOutput final : public EncoderOutput {
  public:
    explicit ProgramOutput(ChildProcess child) : child_(std::move(child)) {}

    EncodeResult write(std::span<const std::byte> bytes) override {
        // A reader that went away becomes BrokenPipe; any other error becomes WriteFailed with the
        // system's message.
        const std::error_code ec = child_.writeStdin(bytes);
        if (!ec)
            return {};
        if (ec == std::errc::broken_pipe)
            return EncodeResult::failure(EncodeFault::BrokenPipe,
                                         "the encoder stopped reading its input");
        return EncodeResult::failure(EncodeFault::WriteFailed, ec.message());
    }

    // What the program said comes back with success too: the queue may still fail the
    // output for a pipe the program stopped reading.
    EncodeResult finish() override {
        // The limit is read once, when the wait starts: 3 seconds if cutShort() came first,
        // otherwise 2 minutes. A program ended at the limit has timedOut set, so success() is
        // false and ProgramFailed is reported.
        const ExitStatus status = child_.wait(stopped_.load() ? kStoppedEndWait : kEndWait);
        EncodeResult result;
        if (!status.success())
            result = EncodeResult::failure(EncodeFault::ProgramFailed, programFailure(status));
        // Read only after wait() has returned, when the captured standard error is complete.
        result.programMessages = lastLines(child_.capturedStderr());
        return result;
    }

    // Atomic because it may be called from any thread; a store made after finish() has started its
    // wait does not change that wait's limit.
    void cutShort() override { stopped_.store(true); }

  private:
    ChildProcess child_;
    std::atomic<bool> stopped_{false};
};

// A pipe or a terminal: no going back to the header, so it says "length unknown".
class StreamOutput final : public EncoderOutput {
  public:
    // Takes ownership of fd; finish() closes it, or the destructor does if finish() never ran.
    explicit StreamOutput(int fd) : fd_(fd) {}
    ~StreamOutput() override {
        if (fd_ >= 0)
            close(fd_);
    }
    StreamOutput(const StreamOutput&) = delete;
    StreamOutput& operator=(const StreamOutput&) = delete;

    EncodeResult write(std::span<const std::byte> bytes) override {
        const std::byte* p = bytes.data();
        std::size_t left = bytes.size();
        // write() may take fewer bytes than asked, so the loop advances by what was taken and
        // retries a call interrupted by a signal.
        while (left > 0) {
            const ssize_t n = ::write(fd_, p, left);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return EncodeResult::failure(EncodeFault::WriteFailed,
                                             std::generic_category().message(errno));
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        return {};
    }

    EncodeResult finish() override {
        const int fd = fd_;
        // fd_ is cleared before the close, so the destructor never closes the descriptor again and
        // a second finish() returns success.
        fd_ = -1;
        // A close interrupted by a signal is not reported as a failure.
        if (fd >= 0 && close(fd) != 0 && errno != EINTR)
            return EncodeResult::failure(EncodeFault::WriteFailed,
                                         std::generic_category().message(errno));
        return {};
    }

  private:
    int fd_;
};

// Pipes, character devices and sockets cannot seek, so their header cannot be rewritten with the
// final lengths.
bool isStream(const struct stat& st) {
    return S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || S_ISSOCK(st.st_mode);
}

// A path that stat cannot read, such as one that does not exist yet, counts as not a stream, so a
// regular file is created for it.
bool isStream(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && isStream(st);
}

bool isStream(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && isStream(st);
}

class FileOutput final : public EncoderOutput {
  public:
    explicit FileOutput(WavFileWriter writer) : writer_(std::move(writer)) {}

    EncodeResult write(std::span<const std::byte> bytes) override {
        std::string why;
        if (writer_.write(bytes, why))
            return {};
        return EncodeResult::failure(EncodeFault::WriteFailed, why);
    }

    EncodeResult finish() override {
        std::string why;
        // close() also reports an earlier failed write, so a file finished after a write error
        // still fails.
        if (writer_.close(why))
            return {};
        return EncodeResult::failure(EncodeFault::WriteFailed, why);
    }

  private:
    WavFileWriter writer_;
};

} // namespace

std::unique_ptr<EncoderOutput> startProgramOutput(const std::vector<std::string>& argv,
                                                  bool streamToStdout, EncodeResult& result) {
    std::error_code ec;
    // Standard error is always captured for the failure message. Without streamToStdout, what the
    // program prints is folded into that capture and does not reach this process's standard
    // output.
    ChildProcess child = ChildProcess::start(argv, ec, ChildProcess::Stderr::Capture,
                                             streamToStdout ? ChildProcess::Stdout::Inherit
                                                            : ChildProcess::Stdout::ToStderr);
    if (child.empty()) {
        // Lets the message be built even for an empty argv.
        const std::string program = argv.empty() ? std::string() : argv.front();
        result = EncodeResult::failure(EncodeFault::CannotStart,
                                       "cannot start \"" + program + "\": " + ec.message());
        return nullptr;
    }
    result = {};
    return std::make_unique<ProgramOutput>(std::move(child));
}

std::unique_ptr<EncoderOutput> createFileOutput(const std::filesystem::path& path, int sampleRate,
                                                int channels, WavFileWriter::Container container,
                                                EncodeResult& result) {
    // Standard output is descriptor 1 itself: opened again by name it could be another file.
    const bool standardOutput = path == kStandardOutputPath;
    int fd = -1;
    if (standardOutput) {
        // Copies descriptor 1 to a number of at least 3, with close-on-exec set. The copy never
        // takes a standard descriptor's number, programs started later do not inherit it, and only
        // the copy is ever closed.
        fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        if (fd < 0) {
            result = EncodeResult::failure(EncodeFault::CannotCreate,
                                           "standard output is not open: " +
                                               std::generic_category().message(errno));
            return nullptr;
        }
        // Descriptor 1 redirected to a regular file can seek, so it gets a full WAV or raw file
        // whose header is finalised at the end. From here the writer owns fd, also on failure.
        if (!isStream(fd)) {
            std::string why;
            WavFileWriter writer =
                WavFileWriter::createOnDescriptor(fd, sampleRate, channels, container, why);
            if (writer.empty()) {
                result = EncodeResult::failure(EncodeFault::CannotCreate,
                                               "cannot write to standard output: " + why);
                return nullptr;
            }
            result = {};
            return std::make_unique<FileOutput>(std::move(writer));
        }
    }
    // Reached with fd already set when standard output is a stream, or with fd at -1 for a named
    // pipe or device. The latter is opened here without creating or truncating anything.
    if (standardOutput || isStream(path)) {
        if (fd < 0)
            fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) {
            result = EncodeResult::failure(EncodeFault::CannotCreate,
                                           "cannot open \"" + path.string() +
                                               "\": " + std::generic_category().message(errno));
            return nullptr;
        }
        auto output = std::make_unique<StreamOutput>(fd);
        // Only the Wave container gets a header, with both lengths unknown; a Raw stream starts
        // with samples. If the header cannot be written, the StreamOutput going out of scope
        // closes fd.
        if (container == WavFileWriter::Container::Wave) {
            const EncodeResult header = output->write(streamingWavHeader(
                static_cast<std::uint32_t>(sampleRate), static_cast<std::uint32_t>(channels)));
            if (!header.ok()) {
                result = EncodeResult::failure(EncodeFault::CannotCreate,
                                               "cannot write to \"" + path.string() +
                                                   "\": " + header.detail);
                return nullptr;
            }
        }
        result = {};
        return output;
    }
    std::string why;
    // Any other path, including one that does not exist yet, is created or truncated as a regular
    // file.
    WavFileWriter writer = WavFileWriter::create(path, sampleRate, channels, container, why);
    if (writer.empty()) {
        result = EncodeResult::failure(EncodeFault::CannotCreate,
                                       "cannot create \"" + path.string() + "\": " + why);
        return nullptr;
    }
    result = {};
    return std::make_unique<FileOutput>(std::move(writer));
}

} // namespace corvanel::audio::encode
