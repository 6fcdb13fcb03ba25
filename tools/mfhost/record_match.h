// Whether a call recorder's record holds every export call of mfhost's
// transcript, in order, with the same arguments and results.
#pragma once

#include <string>
#include <vector>

namespace mfhost {

struct RecordMatch {
    int transcriptCalls = 0;
    std::vector<std::string> problems; // one per call not found as it was made
};

RecordMatch matchRecord(const std::string &transcript, const std::string &record);

} // namespace mfhost
