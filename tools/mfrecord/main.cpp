// mfrecord: reads the record the call recorder writes, as a timeline, as
// the exchanges on each serial port and the TCP client, or by making its
// value and time calls again on the present library.
#include "library.h"
#include "views.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

namespace {

const char kUsage[] =
    "Usage: mfrecord [OPTIONS] RECORD\n"
    "Reads a record of the MacroFunction call recorder.\n"
    "\n"
    "  (no view option)      the timeline: every call, with its time since the first\n"
    "  --exchanges           each serial port's and the TCP client's requests and\n"
    "                        replies, the gap between them and whether a frame's\n"
    "                        Modbus CRC checks\n"
    "  --replay              makes the value and time calls again on the library and\n"
    "                        lists every result that differs, with the zones used\n"
    "  --library PATH        the library for --replay (default: the library's file name)\n"
    "  --thread ID[,ID...]   only the calls of these threads (the record's tNNN)\n"
    "  --group G[,G...]      only these groups: value, time, serial, client, mailbox\n"
    "  --from TIME, --to TIME  only the calls in this span: HH:MM:SS[.mmm] or\n"
    "                        YYYY-MM-DD HH:MM:SS[.mmm], the record's wall clock\n"
    "  --help                this text\n"
    "\n"
    "Exit status: 0 all good, 1 a check failed (a CRC that does not check, a call\n"
    "that gives another result), 2 bad options, 3 the record or the library is\n"
    "missing.\n";

int bad(const std::string &message)
{
    std::fprintf(stderr, "mfrecord: %s\nTry 'mfrecord --help'.\n", message.c_str());
    return 2;
}

bool readGroups(const std::string &list, unsigned *groups)
{
    *groups = 1u << static_cast<int>(mfrecorder::Group::Frame);
    std::istringstream in(list);
    std::string name;
    while (std::getline(in, name, ',')) {
        bool known = false;
        for (int g = 0; g <= static_cast<int>(mfrecorder::Group::Mailbox); ++g)
            if (name == mfrecorder::groupName(static_cast<mfrecorder::Group>(g))) {
                *groups |= 1u << g;
                known = true;
            }
        if (!known)
            return false;
    }
    return true;
}

bool readThreads(const std::string &list, std::set<long> *threads)
{
    std::istringstream in(list);
    std::string id;
    while (std::getline(in, id, ',')) {
        char *end = nullptr;
        const long v = std::strtol(id.c_str() + (id[0] == 't' ? 1 : 0), &end, 10);
        if (id.empty() || *end)
            return false;
        threads->insert(v);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    enum class View { Timeline, Exchanges, Replay } view = View::Timeline;
    mfrecord::Filter filter;
    std::string library = mfrecord::kDefaultLibrary;
    std::string path;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--exchanges") {
            view = View::Exchanges;
        } else if (a == "--replay") {
            view = View::Replay;
        } else if ((a == "--library" || a == "--thread" || a == "--group" || a == "--from" || a == "--to") &&
                   !hasValue) {
            return bad(a + " needs a value");
        } else if (a == "--library") {
            library = argv[++i];
        } else if (a == "--thread") {
            if (!readThreads(argv[++i], &filter.threads))
                return bad(std::string("not a thread list: ") + argv[i]);
        } else if (a == "--group") {
            if (!readGroups(argv[++i], &filter.groups))
                return bad(std::string("not a group list: ") + argv[i]);
        } else if (a == "--from") {
            filter.from = argv[++i];
        } else if (a == "--to") {
            filter.to = argv[++i];
        } else if (a.rfind("--", 0) == 0 || !path.empty()) {
            return bad("unknown argument: " + a);
        } else {
            path = a;
        }
    }
    if (path.empty())
        return bad("no record given");
    const auto record = mfrecord::readRecord(path);
    if (!record) {
        std::fprintf(stderr, "mfrecord: cannot read the record %s: %s\n", path.c_str(), std::strerror(errno));
        return 3;
    }
    switch (view) {
    case View::Exchanges: return mfrecord::showExchanges(*record, filter, stdout);
    case View::Replay: return mfrecord::replay(*record, filter, library, stdout);
    default: return mfrecord::showTimeline(*record, filter, stdout);
    }
}
