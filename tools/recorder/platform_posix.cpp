#include "platform.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace mfrecorder::platform {

namespace {

pthread_t writerThread;

int64_t now(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

std::string linkTarget(const char *path)
{
    char target[PATH_MAX];
    const ssize_t n = readlink(path, target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

} // namespace

int64_t wallNow() { return now(CLOCK_REALTIME); }

void localCalendar(int64_t wallNs, int fields[6])
{
    const time_t seconds = static_cast<time_t>(wallNs / 1000000000);
    tm local{};
    localtime_r(&seconds, &local);
    const int values[6] = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                           local.tm_hour, local.tm_min, local.tm_sec};
    std::memcpy(fields, values, sizeof values);
}
int64_t monoNow() { return now(CLOCK_MONOTONIC); }

int32_t threadId()
{
    static thread_local int32_t id = static_cast<int32_t>(syscall(SYS_gettid));
    return id;
}

int32_t processId() { return static_cast<int32_t>(getpid()); }

std::string processName()
{
    const std::string exe = linkTarget("/proc/self/exe");
    return exe.empty() ? "unknown" : exe;
}

std::string ownDirectory()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void *>(&ownDirectory), &info) || !info.dli_fname)
        return ".";
    char resolved[PATH_MAX];
    std::string path = realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string zoneText()
{
    const char *tz = std::getenv("TZ");
    std::string text = tz ? std::string("TZ=") + tz : std::string("TZ unset");
    const std::string local = linkTarget("/etc/localtime");
    text += ", /etc/localtime " + (local.empty() ? std::string("(no link)") : "-> " + local);
    return text;
}

void resolveReal(const char *const *names, void **table, int count, std::string *where)
{
    // The loader has mapped it already, as the recorder's own dependency.
    void *real = dlopen("libMacroFunction-real.so.1", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (!real)
        return;
    for (int i = 0; i < count; ++i)
        table[i] = dlsym(real, names[i]);
    link_map *map = nullptr;
    if (where && dlinfo(real, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name) {
        char resolved[PATH_MAX];
        *where = realpath(map->l_name, resolved) ? resolved : map->l_name;
    }
    dlclose(real);
}

bool startThread(void (*run)(void *), void *argument)
{
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    const int error = pthread_create(&writerThread, nullptr,
                                     reinterpret_cast<void *(*)(void *)>(reinterpret_cast<void *>(run)),
                                     argument);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return error == 0;
}

void joinThread() { pthread_join(writerThread, nullptr); }

void sleepMs(int milliseconds)
{
    timespec t{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

void onFork(void (*child)()) { pthread_atfork(nullptr, nullptr, child); }

bool openAppend(const std::string &path, File *file, std::string *error)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    struct stat s{};
    if (fd < 0 || fstat(fd, &s) != 0) {
        *error = std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    file->fd = fd;
    file->device = s.st_dev;
    file->inode = s.st_ino;
    return true;
}

void close(File *file)
{
    if (file->fd >= 0)
        ::close(file->fd);
    file->fd = -1;
}

long write(File &file, const char *data, std::size_t size, std::string *error)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(file.fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *error = n < 0 ? std::strerror(errno) : "nothing written";
            return done ? static_cast<long>(done) : -1;
        }
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long>(done);
}

int64_t fileSize(const File &file)
{
    struct stat s{};
    return fstat(file.fd, &s) == 0 ? s.st_size : 0;
}

bool stillAt(const File &file, const std::string &path)
{
    struct stat s{};
    return ::stat(path.c_str(), &s) == 0 && s.st_dev == file.device && s.st_ino == file.inode;
}

bool renameFile(const std::string &from, const std::string &to)
{
    return ::rename(from.c_str(), to.c_str()) == 0;
}

void removeFile(const std::string &path) { ::unlink(path.c_str()); }

} // namespace mfrecorder::platform
