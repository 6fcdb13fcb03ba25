/*
 * Makes the scratch folder from the process id and a counter, refuses a per-process zone and runs
 * the body directly, with no application object around it.
 */
#include "platform.h"

#include <windows.h>

namespace mfcheck {

std::string makeScratch()
{
    char temp[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof temp, temp);
    // A result above MAX_PATH is the size a longer path would need; temp then holds no usable
    // path.
    if (length == 0 || length > MAX_PATH)
        return {};
    // CreateDirectoryA fails on an existing name, so a folder left by an earlier process with the
    // same id only moves the counter on.
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::string path = std::string(temp) + "mfcheck-" +
                                 std::to_string(GetCurrentProcessId()) + "-" +
                                 std::to_string(attempt);
        if (CreateDirectoryA(path.c_str(), nullptr))
            return path;
    }
    return {};
}

void removeScratch(const std::string &scratch)
{
    for (const char *name : {"tcpwrite", "tcpread"})
        DeleteFileA((scratch + "\\" + name).c_str());
    RemoveDirectoryA(scratch.c_str());
}

bool chooseZone(const std::string &, std::string *error)
{
    *error = "Windows converts in the machine's own zone only; set it in the system, check, and "
             "set it back";
    return false;
}

int runWithApplication(int, char **, const std::function<int()> &body) { return body(); }

} // namespace mfcheck
