/*
 * Gives a run its scratch folder, sets the zone through the TZ variable and keeps a Qt core
 * application object alive while the run's body executes.
 */
#include "platform.h"

#include <QCoreApplication>

#include <cstdlib>
#include <unistd.h>

namespace mfcheck {

std::string makeScratch()
{
    const char *temp = std::getenv("TMPDIR");
    std::string pattern = std::string(temp && *temp ? temp : "/tmp") + "/mfcheck-XXXXXX";
    // mkdtemp replaces the X's in place, so on success pattern already holds the folder's real
    // name.
    return mkdtemp(pattern.data()) ? pattern : std::string();
}

void removeScratch(const std::string &scratch)
{
    for (const char *name : {"tcpwrite", "tcpread"})
        unlink((scratch + "/" + name).c_str());
    // rmdir takes only an empty folder, so the two files go first.
    rmdir(scratch.c_str());
}

bool chooseZone(const std::string &zone, std::string *)
{
    return setenv("TZ", zone.c_str(), 1) == 0;
}

int runWithApplication(int argc, char **argv, const std::function<int()> &body)
{
    QCoreApplication application(argc, argv);
    return body();
}

} // namespace mfcheck
