// What the recorder's tests read of a record: its call lines and the counts
// its notes give.
#pragma once

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

// The call lines, every line that is not a note ("# ...").
inline std::vector<std::string> callLines(const std::string &record)
{
    std::vector<std::string> lines;
    std::istringstream in(record);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#')
            lines.push_back(line);
    return lines;
}

// The sum of the counts that notes starting with prefix give ("# lost 12 calls").
inline long countedIn(const std::string &record, const std::string &prefix)
{
    long total = 0;
    std::istringstream in(record);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0)
            total += std::atol(line.c_str() + prefix.size());
    return total;
}
