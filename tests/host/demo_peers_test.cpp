// mfhost-demo-peers, the Linux half of the demo under Wine, serving mfhost
// here as it serves mfhost.exe there: the devices it names carry the whole
// exchange, and its client checks the answer on its own side once its
// standard input ends.
#include "mfhost_run.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <sstream>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

// The program as a child with a pipe to its standard input and one from its
// standard output.
class Peers {
public:
    Peers()
    {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        char program[] = MF_PEERS_PATH, option[] = "--connect-wait", seconds[] = "30";
        char *argv[] = {program, option, seconds, nullptr};
        if (posix_spawn(&pid_, MF_PEERS_PATH, &actions, nullptr, argv, environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        input_ = in[1];
        output_ = out[0];
    }

    ~Peers()
    {
        closeInput();
        if (output_ >= 0)
            close(output_);
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    // Reads until text has come, the output ends or the deadline passes.
    bool readUntil(const std::string &text, Clock::time_point deadline)
    {
        while (printed.find(text) == std::string::npos)
            if (!readSome(deadline))
                return false;
        return true;
    }

    // "key value" lines before "ready".
    std::map<std::string, std::string> places() const
    {
        std::map<std::string, std::string> found;
        std::istringstream lines(printed);
        for (std::string key, value; lines >> key && key != "ready" && lines >> value;)
            found[key] = value;
        return found;
    }

    // Ends the input and waits for the exit status; -1 for none.
    int finish(Clock::time_point deadline)
    {
        closeInput();
        while (readSome(deadline)) {
        }
        int status = 0;
        if (waitpid(pid_, &status, 0) != pid_)
            return -1;
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string printed;

private:
    // false at the end of the output or past the deadline.
    bool readSome(Clock::time_point deadline)
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd p = {output_, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0)
            return false;
        char chunk[1024];
        const ssize_t n = read(output_, chunk, sizeof chunk);
        if (n > 0)
            printed.append(chunk, static_cast<size_t>(n));
        return n > 0 || (n < 0 && errno == EINTR);
    }

    void closeInput()
    {
        if (input_ >= 0)
            close(input_);
        input_ = -1;
    }

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
};

bool has(const std::string &output, const char *text)
{
    return output.find(text) != std::string::npos;
}

TEST(MfhostDemoPeers, ServeTheWholeExchangeAndCheckTheAnswerOnTheirSide)
{
    Peers peers;
    ASSERT_TRUE(peers.readUntil("ready\n", Clock::now() + std::chrono::seconds(10)))
        << peers.printed;
    auto places = peers.places();
    const auto run = mfhost_test::runMfhost(
        {"--port0", places["serial"] + ",9600,8N1", "--modbus-tcp", places["modbus-tcp"],
         "--server-port", places["server-port"], "--demo-devices"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(has(run.output, "ok: register 0 in BCD: energy 1234")) << run.output;

    EXPECT_EQ(peers.finish(Clock::now() + std::chrono::seconds(30)), 0) << peers.printed;
    EXPECT_TRUE(has(peers.printed, "ok: the client got the macro's answer")) << peers.printed;
}

} // namespace
