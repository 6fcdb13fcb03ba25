// What mfrecord shows of a record. Each view prints to out and returns the
// exit status it ends with (0, or 1 when a check failed).
#pragma once

#include "record_reader.h"

#include <cstdio>
#include <set>
#include <string>

namespace mfrecord {

struct Filter {
    std::set<long> threads;  // empty: every thread
    unsigned groups = 0x3F;  // bit (1 << Group)
    std::string from, to;    // "HH:MM:SS[.mmm]" or with the date; empty: open
    bool accepts(const RecordedCall &call) const;
};

// Every note and every call the filter accepts, with the time since the first.
int showTimeline(const Record &record, const Filter &filter, std::FILE *out);
// Each serial port's and the TCP client's requests and replies.
int showExchanges(const Record &record, const Filter &filter, std::FILE *out);
// The value and time calls again on the library at libraryPath; 3 when it
// cannot be loaded.
int replay(const Record &record, const Filter &filter, const std::string &libraryPath, std::FILE *out);

} // namespace mfrecord
