/*
 * Starts external programs through ChildProcess and checks, using small shell scripts written into
 * a temporary folder, both what the child sees and what the parent gets back. Several scripts
 * record their arguments, or write facts read from /proc, into a file named after the script plus
 * ".bytes"; the test reads that file only after wait() has reaped the child. The cases cover
 * arguments passed without a shell, start failures reported as error codes, a broken pipe that
 * raises no SIGPIPE, the child's signal handling and process group, the time limit that ends in
 * SIGKILL, inherited descriptors, stderr capture, and what moves and destruction own.
 */
#include "audio/encode/ChildProcess.h"
#include "tests/audio_encode/TestSupport.h"
#include "audio/encode/EncodeQueue.h"
#include "audio/encode/Outputs.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <numeric>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

namespace corvanel::audio::encode {
namespace {

using test::TempFolder;

// Byte i is (i*7 + i/251) & 0xFF, so i=1 gives 7 and i=251 gives (1757+1) & 0xFF = 222. The i/251
// term keeps the sequence from repeating every 256 bytes, so a chunk that is dropped, repeated or
// reordered changes the recorded bytes.
std::vector<std::byte> pattern(std::size_t n) {
    std::vector<std::byte> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<std::byte>((i * 7 + i / 251) & 0xFF);
    return v;
}

TEST(ChildProcess, FeedsStdinAndPassesArgumentsUntouched) {
    TempFolder dir;
    const auto script = dir / "enc";
    test::writeScript(script, test::recordBody());
    // The arguments hold a space, an empty string, a command substitution and a newline. Each must
    // arrive as one unchanged argument, and no "pwned" file may appear, which would happen only if
    // a shell had read the text.
    const std::vector<std::string> argv{script.string(), "a b", "", "$(touch pwned)", "x\ny"};

    std::error_code ec;
    ChildProcess child = ChildProcess::start(argv, ec);
    ASSERT_FALSE(child.empty()) << ec.message();
    const auto data = pattern(300000); // several pipe buffers
    // writeStdin returns an error code that is empty on success, so EXPECT_FALSE asserts that
    // every byte was accepted.
    EXPECT_FALSE(child.writeStdin(data));
    const ExitStatus status = child.wait();
    EXPECT_TRUE(status.success()) << status.describe();

    // argv[0] is the script's own path, so the recorded arguments are compared with argv minus its
    // first element.
    const std::vector<std::string> expected(argv.begin() + 1, argv.end());
    EXPECT_EQ(test::readRecordedArgs(script), expected);
    EXPECT_EQ(test::ReadFile(script.string() + ".bytes"),
              std::string(reinterpret_cast<const char*>(data.data()), data.size()));
    EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
}

struct StartFailure {
    const char* name;
    std::errc expected;
};

class ChildProcessStart : public ::testing::TestWithParam<StartFailure> {};

TEST_P(ChildProcessStart, ReportsWhyTheProgramCouldNotStart) {
    TempFolder dir;
    std::filesystem::path program = dir / "missing";
    // For the permission case, the script is written and then left with owner read and write only,
    // so it exists but has no execute bit.
    if (GetParam().expected == std::errc::permission_denied) {
        program = dir / "not-executable";
        test::writeScript(program, "exit 0");
        std::filesystem::permissions(program, std::filesystem::perms::owner_read |
                                                  std::filesystem::perms::owner_write);
    }
    std::error_code ec;
    ChildProcess child = ChildProcess::start({program.string()}, ec);
    // On either failure, start returns an empty ChildProcess and the reason is carried only by ec.
    EXPECT_TRUE(child.empty());
    EXPECT_EQ(ec, GetParam().expected) << ec.message();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChildProcessStart,
    ::testing::Values(StartFailure{"Missing", std::errc::no_such_file_or_directory},
                      StartFailure{"NotExecutable", std::errc::permission_denied}),
    [](const auto& tpi) { return std::string(tpi.param.name); });

TEST(ChildProcess, ReaderGoneIsBrokenPipeAndNoSignal) {
    TempFolder dir;
    const auto script = dir / "quits";
    test::writeScript(script, "exit 0");
    std::error_code ec;
    ChildProcess child = ChildProcess::start({script.string()}, ec);
    ASSERT_FALSE(child.empty());
    // More than a pipe holds, so the write must meet the closed end whenever the child quits.
    EXPECT_EQ(child.writeStdin(pattern(1 << 20)), std::errc::broken_pipe);

    // If SIGPIPE had been raised while blocked, it would now be pending. If it had been raised
    // with default handling, the test process would already be dead. Only the broken_pipe error
    // code, with no pending signal, passes.
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0) << "SIGPIPE left pending";
    EXPECT_TRUE(child.wait().success());
}

TEST(ChildProcess, ChildDoesNotInheritAnIgnoredSigpipe) {
    // A process that ignores SIGPIPE must still start encoders with default handling.
    TempFolder dir;
    const auto script = dir / "sig";
    test::writeScript(script, "grep SigIgn /proc/self/status > \"$0.bytes\"");
    struct sigaction old {};
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    // SIGPIPE is ignored only around start(), and the old action is restored before any ASSERT can
    // return early, so later tests run with normal handling.
    sigaction(SIGPIPE, &ignore, &old);
    std::error_code ec;
    ChildProcess child = ChildProcess::start({script.string()}, ec);
    sigaction(SIGPIPE, &old, nullptr);
    ASSERT_FALSE(child.empty());
    ASSERT_TRUE(child.wait().success());
    const std::string line = test::ReadFile(script.string() + ".bytes");
    // The SigIgn line reads "SigIgn:" followed by a hex mask. stoull skips the whitespace after
    // the colon, and bit (signal - 1) is set for each ignored signal.
    const unsigned long long mask = std::stoull(line.substr(line.find(':') + 1), nullptr, 16);
    EXPECT_EQ(mask & (1ULL << (SIGPIPE - 1)), 0u) << line;
}

// A program started while this process ignores the terminal's signals (as the batch tool
// does) runs in a process group of its own, where Ctrl+C and a hang-up do not reach it, and
// with default handling, so that it can still be ended.
TEST(ChildProcess, RunsInAGroupOfItsOwnWithDefaultSignals) {
    TempFolder dir;
    const auto script = dir / "group";
    // Field 5 of /proc/<pid>/stat is the process group ID, and the script name "group" has no
    // spaces that would shift the fields. The SigIgn line is appended after it, and stoi below
    // stops at the newline, so it reads only the group ID.
    test::writeScript(script, "cut -d' ' -f5 /proc/$$/stat > \"$0.bytes\"\n"
                              "grep SigIgn /proc/$$/status >> \"$0.bytes\"");
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction old[3]{};
    const int signals[] = {SIGINT, SIGTERM, SIGHUP};
    for (int i = 0; i < 3; ++i)
        sigaction(signals[i], &ignore, &old[i]);
    std::error_code ec;
    ChildProcess child = ChildProcess::start({script.string()}, ec);
    for (int i = 0; i < 3; ++i)
        sigaction(signals[i], &old[i], nullptr);
    ASSERT_FALSE(child.empty()) << ec.message();
    const pid_t pid = child.pid();
    ASSERT_TRUE(child.wait().success());
    const std::string said = test::ReadFile(script.string() + ".bytes");
    // A group ID equal to the child's own pid makes the child a group leader, and the next check
    // shows the group differs from the test's.
    EXPECT_EQ(std::stoi(said), pid) << said;
    EXPECT_NE(std::stoi(said), getpgrp());
    const unsigned long long mask = std::stoull(said.substr(said.find(':') + 1), nullptr, 16);
    for (const int signal : signals)
        EXPECT_EQ(mask & (1ULL << (signal - 1)), 0u) << "signal " << signal << ": " << said;
}

// A program that neither ends when its input is closed nor on SIGTERM is killed once the
// wait's limit and the grace after SIGTERM are over, with whatever it started.
TEST(ChildProcess, AProgramThatDoesNotEndIsEndedAfterTheLimit) {
    TempFolder dir;
    const auto script = dir / "stuck";
    test::writeScript(
        script, "trap '' INT TERM HUP\ncat > /dev/null\nsleep 60 &\necho $! > \"$0.bytes\"\nwait");
    std::error_code ec;
    ChildProcess child = ChildProcess::start({script.string()}, ec);
    ASSERT_FALSE(child.empty()) << ec.message();
    const auto started = std::chrono::steady_clock::now();
    const ExitStatus status = child.wait(std::chrono::milliseconds(200));
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_TRUE(status.timedOut);
    EXPECT_FALSE(status.success());
    EXPECT_EQ(status.signalNumber, SIGKILL) << status.describe();
    // Twenty seconds is far below the sleep's sixty, so passing shows the child was killed and not
    // waited out.
    EXPECT_LT(waited, std::chrono::seconds(20));
    // The background sleep went with it (gone, or a zombie no one has reaped yet).
    const std::string sleeper = test::ReadFile(script.string() + ".bytes");
    ASSERT_FALSE(sleeper.empty());
    auto running = [&] {
        const std::string stat =
            test::ReadFile("/proc/" + std::to_string(std::stoi(sleeper)) + "/stat");
        // The state letter follows the last ") " because the command name in parentheses may
        // itself contain parentheses. A missing stat file finds no ") ", so a process already gone
        // counts as not running; Z or X counts as ended.
        const std::size_t end = stat.rfind(") ");
        return end != std::string::npos && stat[end + 2] != 'Z' && stat[end + 2] != 'X';
    };
    // Polls for up to 100 × 10 ms = 1 s, because the kill may take a moment to reach the
    // grandchild.
    for (int i = 0; i < 100 && running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(running()) << "the program's own child was left behind";
}

// What a program prints on its standard output joins its captured standard error unless it
// writes its stream there.
TEST(ChildProcess, StandardOutputCanJoinTheCapturedStderr) {
    TempFolder dir;
    const auto script = dir / "talks";
    test::writeScript(script, "echo 'on stdout'\necho 'on stderr' >&2");
    std::error_code ec;
    ChildProcess child = ChildProcess::start({script.string()}, ec, ChildProcess::Stderr::Capture,
                                             ChildProcess::Stdout::ToStderr);
    ASSERT_FALSE(child.empty()) << ec.message();
    ASSERT_TRUE(child.wait().success());
    // Both lines land in one buffer in the order the script printed them, so stdout is joined to
    // the same captured stream.
    EXPECT_EQ(child.capturedStderr(), "on stdout\non stderr\n");
}

TEST(ChildProcess, InheritsOnlyTheStandardDescriptors) {
    TempFolder dir;
    const auto script = dir / "fds";
    test::writeScript(script, "ls /proc/$$/fd > \"$0.bytes\"");
    // Opened without close-on-exec, at a number no shell uses for itself.
    const int opened = open("/dev/null", O_RDONLY);
    // dup2 gives a descriptor without close-on-exec at 200, so only ChildProcess's own closing can
    // keep it out of the child.
    const int leaked = dup2(opened, 200);
    close(opened);
    ASSERT_EQ(leaked, 200);
    std::error_code ec;
    ChildProcess child = ChildProcess::start({script.string()}, ec);
    ASSERT_FALSE(child.empty());
    ASSERT_TRUE(child.wait().success());
    close(leaked);
    std::string listed = test::ReadFile(script.string() + ".bytes");
    std::vector<int> fds;
    // Splits ls output on newlines. A trailing newline ends the loop at size(), and a last line
    // without one is taken whole.
    for (std::size_t pos = 0; pos < listed.size();) {
        const std::size_t end = listed.find('\n', pos);
        fds.push_back(std::stoi(listed.substr(pos, end - pos)));
        pos = end == std::string::npos ? listed.size() : end + 1;
    }
    ASSERT_FALSE(fds.empty());
    EXPECT_EQ(std::count(fds.begin(), fds.end(), leaked), 0) << listed;
}

// A program that says a lot before it reads its input does not wait on a full pipe, and the
// last part of what it said is kept.
TEST(ChildProcess, CapturedStderrKeepsItsLastPart) {
    TempFolder dir;
    const auto script = dir / "chatty";
    // The 5000 remarks add up to 10×9 + 90×10 + 900×11 + 4000×12 = 58890 bytes of stderr, all
    // written before the script reads any input. That is more than kCapturedBytes, as the size
    // check below requires.
    test::writeScript(script, "i=0\nwhile [ $i -lt 5000 ]; do echo \"remark $i\" >&2; "
                              "i=$((i+1)); done\ncat > /dev/null\necho 'last words' >&2");
    std::error_code ec;
    ChildProcess child = ChildProcess::start({script.string()}, ec, ChildProcess::Stderr::Capture);
    ASSERT_FALSE(child.empty()) << ec.message();
    EXPECT_FALSE(child.writeStdin(pattern(100000)));
    EXPECT_TRUE(child.wait().success());
    const std::string said = child.capturedStderr();
    EXPECT_EQ(said.size(), ChildProcess::kCapturedBytes);
    // "remark 4999\n" is 12 bytes and "last words\n" is 11, so the last 23 captured bytes must be
    // exactly these two lines.
    EXPECT_EQ(said.substr(said.size() - 23), "remark 4999\nlast words\n");
}

TEST(ChildProcess, ExitStatusAndSignalAreReported) {
    TempFolder dir;
    const auto fails = dir / "fails";
    test::writeScript(fails, "exit 3");
    const auto killed = dir / "killed";
    test::writeScript(killed, "kill -TERM $$");
    std::error_code ec;

    ChildProcess a = ChildProcess::start({fails.string()}, ec);
    const ExitStatus sa = a.wait();
    // A normal exit sets exited and code, while a death by signal leaves exited false and sets
    // signalNumber. success() is false in both cases.
    EXPECT_TRUE(sa.exited);
    EXPECT_EQ(sa.code, 3);
    EXPECT_FALSE(sa.success());

    ChildProcess b = ChildProcess::start({killed.string()}, ec);
    const ExitStatus sb = b.wait();
    EXPECT_FALSE(sb.exited);
    EXPECT_EQ(sb.signalNumber, SIGTERM);
    EXPECT_FALSE(sb.success());
}

TEST(ChildProcess, MovedFromOwnsNothingAndDestructorReaps) {
    TempFolder dir;
    const auto script = dir / "enc";
    test::writeScript(script, test::recordBody());
    std::error_code ec;
    ChildProcess a = ChildProcess::start({script.string()}, ec);
    const pid_t pid = a.pid();
    ChildProcess b = std::move(a);
    // After the move, a owns nothing and b holds the same pid, so only one object will close the
    // input and reap the child.
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(b.pid(), pid);
    {
        ChildProcess c = std::move(b);
        ASSERT_FALSE(c.writeStdin(pattern(10)));
    } // closes input, waits
    EXPECT_EQ(test::ReadFile(script.string() + ".bytes").size(), 10u);
    // kill(pid, 0) still succeeds on an unreaped zombie, so -1 here shows that c's destructor
    // closed the input and waited for the child.
    EXPECT_EQ(kill(pid, 0), -1) << "child was not reaped";
}

} // namespace
} // namespace corvanel::audio::encode
