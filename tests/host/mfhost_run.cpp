/*
 * Starts the host program with its standard output and error joined in one pipe, gathers the text,
 * then reaps the child and reports its exit status. spawnWithPipe() hands the read end to
 * runMfhost(), which passes it to readAll() and closes it afterwards. The text has to be drained
 * before the wait, since a child facing a full pipe would block and not exit.
 */
#include "mfhost_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

extern char **environ;

namespace mfhost_test {
namespace {

pid_t spawnWithPipe(const std::vector<std::string> &args, int &readEnd)
{
    int fds[2];
    // The child keeps just the copies made below as descriptors 1 and 2: the originals close on
    // exec, while dup2 clears that flag on its copies.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    std::vector<std::string> words = {MF_HOST_PATH};
    words.insert(words.end(), args.begin(), args.end());
    // These pointers lead into the strings of words, which must neither change nor go away before
    // the spawn.
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, MF_HOST_PATH, &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held its own copy of the write end, read() would not report the end of the
    // output.
    close(fds[1]);
    readEnd = fds[0];
    return pid;
}

// Reads until the child closes its end or the deadline passes; false then.
bool readAll(int fd, std::string &output, std::chrono::steady_clock::time_point deadline)
{
    char chunk[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) < 0 && errno != EINTR)
            return false;
        const ssize_t n = read(fd, chunk, sizeof chunk);
        // Zero bytes mean that no process holds the write end open any more.
        if (n == 0)
            return true;
        if (n > 0)
            output.append(chunk, static_cast<size_t>(n));
        else if (errno != EINTR && errno != EAGAIN)
            return false;
    }
}

} // namespace

Run runMfhost(const std::vector<std::string> &args, int timeoutMs)
{
    Run run;
    int fd = -1;
    const pid_t pid = spawnWithPipe(args, fd);
    if (pid < 0) {
        run.output = "cannot start " MF_HOST_PATH;
        return run;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const bool finished = readAll(fd, run.output, deadline);
    close(fd);
    // Without the kill, the wait below could block on a child that is still running.
    if (!finished)
        kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child that was killed or died from a signal keeps the -1 that Run starts with, so it
    // cannot be taken for a normal exit.
    if (finished && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    return run;
}

} // namespace mfhost_test
