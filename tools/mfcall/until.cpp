#include "until.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace mfcall {
namespace {

// What one run of the command prints, held back in a temporary file.
std::string capturedRun(const Command &command, void *symbol, const Args &args)
{
    FILE *held = std::tmpfile();
    if (!held)
        throw UsageError("--until: cannot make a temporary file");
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    dup2(fileno(held), STDOUT_FILENO);
    struct Restore {
        int saved;
        ~Restore()
        {
            std::fflush(stdout);
            dup2(saved, STDOUT_FILENO);
            close(saved);
        }
    };
    {
        Restore restore{saved};
        command.run(symbol, args);
    }
    std::string text;
    std::rewind(held);
    char chunk[512];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, held)) > 0;)
        text.append(chunk, n);
    std::fclose(held);
    return text;
}

// The result after "NAME(...) = " on the call's own line.
bool resultIs(const std::string &callLine, int32_t wanted)
{
    const size_t at = callLine.find(") = ");
    if (at == std::string::npos)
        return false;
    const size_t start = at + 4;
    const std::string result = callLine.substr(start, callLine.find(' ', start) - start);
    try {
        return parseInt(result) == wanted;
    } catch (const UsageError &) {
        return false;
    }
}

// Where the call's own line starts in a try's output; npos when it has none.
size_t callLineAt(const std::string &text, const std::string &prefix)
{
    if (text.rfind(prefix, 0) == 0)
        return 0;
    const size_t at = text.find("\n" + prefix);
    return at == std::string::npos ? at : at + 1;
}

} // namespace

bool runUntil(const Command &command, void *symbol, const Args &args, int32_t wanted)
{
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kUntilDeadlineMs);
    const std::string prefix = std::string(command.name) + "(";
    for (;;) {
        const std::string text = capturedRun(command, symbol, args);
        const size_t at = std::min(callLineAt(text, prefix), text.size());
        std::fwrite(text.data(), 1, at, stdout);
        const std::string call = text.substr(at);
        const bool done = resultIs(call.substr(0, call.find('\n')), wanted);
        if (done || std::chrono::steady_clock::now() >= deadline) {
            std::fputs(call.c_str(), stdout);
            return done;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kUntilPauseMs));
    }
}

} // namespace mfcall
