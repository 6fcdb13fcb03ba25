#include "record_match.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <regex>
#include <sstream>

namespace mfhost {

namespace {

bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

std::vector<std::string> linesOf(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The export calls of a transcript: "  NAME(ARGS) = R ..." lines.
struct TranscriptCall {
    std::string name, args, rest;
};

std::vector<TranscriptCall> transcriptCalls(const std::string &output)
{
    std::vector<TranscriptCall> calls;
    const std::regex call("^  ([A-Za-z0-9_:]+)\\((.*?)\\)( .*|:.*)$");
    std::smatch m;
    for (const std::string &line : linesOf(output))
        if (std::regex_match(line, m, call))
            calls.push_back({m[1], m[2], m[3]});
    return calls;
}

// Every "N bytes HH HH ..." run and quoted text of a line's part, as bytes
// in hex ("01 03 ..."), and every number.
void partsOf(const std::string &text, std::vector<std::string> *bytes, std::vector<long long> *numbers)
{
    const std::regex run("(\\d+) bytes((?: [0-9A-F]{2})*)|\"((?:[^\"\\\\]|\\\\x[0-9a-fA-F]{2})*)\"|"
                         "(-?0x[0-9A-Fa-f]+|-?\\d+)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), run); it != std::sregex_iterator(); ++it) {
        const std::smatch &m = *it;
        if (m[1].matched) {
            bytes->push_back(m[2].str().empty() ? "" : m[2].str().substr(1));
        } else if (m[3].matched) {
            std::string hex, q = m[3];
            char b[4];
            for (size_t i = 0; i < q.size(); ++i) {
                int v = static_cast<unsigned char>(q[i]);
                if (q[i] == '\\') {
                    v = std::stoi(q.substr(i + 2, 2), nullptr, 16);
                    i += 3;
                }
                std::snprintf(b, sizeof b, "%s%02X", hex.empty() ? "" : " ", v);
                hex += b;
            }
            bytes->push_back(hex);
        } else {
            numbers->push_back(std::stoll(m[4], nullptr, 0));
        }
    }
}

template <typename T> bool among(const std::vector<T> &list, const T &value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

std::string recordedName(const TranscriptCall &t)
{
    if (t.name != "MacroFunction::MacroFunction")
        return t.name;
    return has(t.rest, "complete") ? "MacroFunction::MacroFunction[complete]" : "MacroFunction::MacroFunction[base]";
}

// What differs between a transcript's call and the record's line of it.
std::vector<std::string> differences(const TranscriptCall &t, const std::string &name, const std::string &line)
{
    std::vector<std::string> found;
    const std::string made = t.name + "(" + t.args + ")" + t.rest + "\n    recorded " + line;
    const auto open = line.find(" " + name + "(") + name.size() + 2;
    const std::string recordedArgs = line.substr(open, line.find(") ", open) - open);
    // The bytes and numbers of the transcript's arguments are among the record's.
    std::vector<std::string> tb, rb;
    std::vector<long long> tn, rn;
    partsOf(t.args, &tb, &tn);
    partsOf(recordedArgs, &rb, &rn);
    for (const std::string &b : tb)
        if (!among(rb, b))
            found.push_back("bytes " + b + " not recorded: " + made);
    for (long long n : tn)
        if (!among(rn, n) && !among(rn, static_cast<long long>(static_cast<int32_t>(n))))
            found.push_back("argument " + std::to_string(n) + " not recorded: " + made);
    // The result, and the bytes the call stored.
    std::smatch m;
    if (std::regex_search(t.rest, m, std::regex("^ = (-?\\d+)"))) {
        if (!has(line, ") = " + m[1].str() + " ("))
            found.push_back("another result: " + made);
    } else if (std::regex_search(t.rest, m,
                                 std::regex("gives (\\d+)-0?(\\d+)-0?(\\d+) 0?(\\d+):0?(\\d+):0?(\\d+)"))) {
        if (!has(line, "; fields " + m[1].str() + " " + m[2].str() + " " + m[3].str() + " " + m[4].str() + " " +
                           m[5].str() + " " + m[6].str()))
            found.push_back("other fields: " + made);
    } else if (!has(t.rest, "returned") || !has(line, ") returned")) {
        found.push_back("another ending: " + made);
    }
    const auto at = t.rest.find(", stored ");
    const auto now = t.rest.find("text now ");
    if (at != std::string::npos || now != std::string::npos) {
        std::vector<std::string> stored, storedNow;
        std::vector<long long> ignored;
        partsOf(t.rest.substr(at != std::string::npos ? at : now), &stored, &ignored);
        const auto written = line.find("; ");
        if (written != std::string::npos)
            partsOf(line.substr(written), &storedNow, &ignored);
        if (stored.empty() || !among(storedNow, stored[0]))
            found.push_back("other bytes stored: " + made);
    }
    return found;
}

} // namespace

RecordMatch matchRecord(const std::string &transcript, const std::string &record)
{
    std::vector<std::string> recorded;
    for (const std::string &line : linesOf(record))
        if (!line.empty() && line[0] != '#')
            recorded.push_back(line);
    RecordMatch result;
    size_t next = 0;
    for (const TranscriptCall &t : transcriptCalls(transcript)) {
        ++result.transcriptCalls;
        const std::string name = recordedName(t);
        // The record's line of this call: the next one of that name.
        while (next < recorded.size() && !has(recorded[next], " " + name + "("))
            ++next;
        if (next == recorded.size()) {
            result.problems.push_back("not recorded, nor any call after it: " + t.name + "(" + t.args + ")" +
                                      t.rest);
            break;
        }
        const auto found = differences(t, name, recorded[next++]);
        result.problems.insert(result.problems.end(), found.begin(), found.end());
    }
    return result;
}

} // namespace mfhost
