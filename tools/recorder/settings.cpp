#include "settings.h"

#include "export_kinds.h"
#include "record_entry.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace mfrecorder {

namespace {

std::string trimmed(const std::string &s)
{
    const auto begin = s.find_first_not_of(" \t\r");
    if (begin == std::string::npos)
        return {};
    return s.substr(begin, s.find_last_not_of(" \t\r") - begin + 1);
}

// A count with an optional k, M or G (powers of 1024).
bool readCount(const std::string &text, int64_t low, int64_t high, int64_t *value)
{
    char *end = nullptr;
    errno = 0;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno || end == text.c_str())
        return false;
    const std::string unit = trimmed(end);
    if (unit == "k" || unit == "K")
        v *= 1024;
    else if (unit == "M")
        v *= 1024 * 1024;
    else if (unit == "G")
        v *= 1024LL * 1024 * 1024;
    else if (!unit.empty())
        return false;
    if (v < low || v > high)
        return false;
    *value = v;
    return true;
}

bool readGroups(const std::string &text, unsigned *groups)
{
    unsigned mask = 1u << static_cast<int>(Group::Frame);
    std::string word;
    std::istringstream in(text);
    while (std::getline(in, word, ',')) {
        std::istringstream words(word);
        std::string name;
        while (words >> name) {
            bool known = false;
            for (int g = 0; g <= static_cast<int>(Group::Mailbox); ++g)
                if (name == groupName(static_cast<Group>(g))) {
                    mask |= 1u << g;
                    known = true;
                }
            if (name == "all") {
                mask = 0x3F;
                known = true;
            }
            if (!known)
                return false;
        }
    }
    *groups = mask;
    return true;
}

// "/var/log/r.txt", and on Windows "C:\logs\r.txt" or "\\server\share\r.txt".
bool absolute(const std::string &path)
{
    return path[0] == '/' || path[0] == '\\' || (path.size() > 2 && path[1] == ':' && (path[2] == '\\' || path[2] == '/'));
}

bool apply(Settings &s, const std::string &key, const std::string &value, const std::string &dir)
{
    int64_t v = 0;
    if (key == "file") {
        if (value.empty())
            return false;
        s.file = absolute(value) ? value : dir + "/" + value;
        return true;
    }
    if (key == "groups")
        return readGroups(value, &s.groups);
    if (key == "bytes" && readCount(value, 0, kMaxShownBytes, &v)) {
        s.bytes = static_cast<int>(v);
        return true;
    }
    if (key == "size" && readCount(value, 4096, INT64_MAX / 2, &v)) {
        s.size = v;
        return true;
    }
    if (key == "keep" && readCount(value, 0, 99, &v)) {
        s.keep = static_cast<int>(v);
        return true;
    }
    if (key == "queue" && readCount(value, 2, 8192, &v)) {
        s.queue = static_cast<uint32_t>(v);
        return true;
    }
    return false;
}

} // namespace

Settings parseSettings(const std::string &text, const std::string &dir)
{
    Settings s;
    s.file = dir + "/" + kDefaultRecordName;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const std::string content = trimmed(line.substr(0, line.find('#')));
        if (content.empty())
            continue;
        const auto equals = content.find('=');
        if (equals == std::string::npos ||
            !apply(s, trimmed(content.substr(0, equals)), trimmed(content.substr(equals + 1)), dir))
            s.problems.push_back("line " + std::to_string(number) + " ignored: " + content);
    }
    return s;
}

Settings readSettings(const std::string &dir)
{
    const std::string path = dir + "/" + kSettingsName;
    std::ifstream in(path);
    if (!in) {
        Settings s = parseSettings("", dir);
        s.source = "defaults (no " + path + ")";
        return s;
    }
    std::ostringstream text;
    text << in.rdbuf();
    Settings s = parseSettings(text.str(), dir);
    s.source = path;
    return s;
}

std::string describe(const Settings &s)
{
    std::string groups;
    for (int g = 0; g <= static_cast<int>(Group::Mailbox); ++g)
        if (s.groups & (1u << g))
            groups += std::string(groups.empty() ? "" : ",") + groupName(static_cast<Group>(g));
    return "file=" + s.file + " groups=" + (groups.empty() ? "none" : groups) +
           " bytes=" + std::to_string(s.bytes) + " size=" + std::to_string(s.size) +
           " keep=" + std::to_string(s.keep) + " queue=" + std::to_string(s.queue);
}

} // namespace mfrecorder
