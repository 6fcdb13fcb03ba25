// mfhost-record-check: whether a call recorder's record holds every export
// call of mfhost's transcript in order, with the same arguments and results,
// for a host that ran elsewhere (mfhost.exe under Wine).
//   mfhost-record-check TRANSCRIPT RECORD
// Prints each call that differs; exits 0 when none does, 1 when one does,
// 2 when a file cannot be read.
#include "record_match.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

bool readFile(const char *path, std::string *text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream all;
    all << in.rdbuf();
    *text = all.str();
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    std::string transcript, record;
    if (argc != 3) {
        std::fprintf(stderr, "usage: mfhost-record-check TRANSCRIPT RECORD\n");
        return 2;
    }
    for (int i = 1; i < 3; ++i)
        if (!readFile(argv[i], i == 1 ? &transcript : &record)) {
            std::fprintf(stderr, "mfhost-record-check: cannot read %s\n", argv[i]);
            return 2;
        }
    const mfhost::RecordMatch match = mfhost::matchRecord(transcript, record);
    for (const std::string &p : match.problems)
        std::printf("%s\n", p.c_str());
    std::printf("mfhost-record-check: %zu differences in %d calls of the transcript\n", match.problems.size(),
                match.transcriptCalls);
    return match.problems.empty() && match.transcriptCalls > 0 ? 0 : 1;
}
