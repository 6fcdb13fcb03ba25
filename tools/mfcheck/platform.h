// What the command needs of the system outside the checks: its scratch
// folder, the zone it is asked to check, and the application object a
// group may need.
#pragma once

#include <functional>
#include <string>

namespace mfcheck {

// A new folder under the system's temporary one; empty when none can be made.
std::string makeScratch();
// Removes the folder and the mailbox files the checks made there.
void removeScratch(const std::string &scratch);
// Makes the time group check zone, for this process only; false with
// *error where the system's zone cannot be chosen per process.
bool chooseZone(const std::string &zone, std::string *error);
// Runs body with what the groups need alive (Qt's application object on
// POSIX systems, for the host's mailbox service).
int runWithApplication(int argc, char **argv, const std::function<int()> &body);

} // namespace mfcheck
