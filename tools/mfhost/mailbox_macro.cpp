// Talks with a client of the host's own Ethernet server through the
// mailbox exports: waits for its bytes, answers them, drops what follows.
#include "demo_values.h"
#include "macro_parts.h"

#include <chrono>
#include <vector>

namespace mfhost {
namespace {

// Asks until need bytes are held or waitMs has passed; each ask waits at
// least 10 ms for the host's answer.
int32_t awaitHeld(MacroCalls &m, int32_t need, int waitMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    int32_t held = m.ServerCountsEthernet();
    while (held < need && std::chrono::steady_clock::now() < deadline)
        held = m.ServerCountsEthernet();
    return held;
}

std::vector<uint8_t> fetchHeld(MacroCalls &m)
{
    std::vector<uint8_t> bytes(kReceiveRoom);
    const int32_t n = m.ServerreadEthernet(bytes.data());
    bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return bytes;
}

std::vector<uint8_t> answerTo(const std::vector<uint8_t> &request)
{
    std::vector<uint8_t> answer(demo::kAnswerPrefix.begin(), demo::kAnswerPrefix.end());
    answer.insert(answer.end(), request.begin(), request.end());
    return answer;
}

bool sameBytes(const std::vector<uint8_t> &bytes, const std::string &text)
{
    return std::string(bytes.begin(), bytes.end()) == text;
}

// The demo's client sends a trailer once it has the answer; the macro
// waits for it and drops it.
void dropTrailer(MacroCalls &m)
{
    Transcript &t = m.transcript();
    const auto need = static_cast<int32_t>(demo::kTrailer.size());
    t.check(awaitHeld(m, need, 5000) == need, strf("the client's %d-byte trailer is held", need));
    t.check(m.ServerClearEthernet() == 1, "the host dropped the bytes it held");
    t.check(m.ServerCountsEthernet() == 0, "nothing is held after ServerClearEthernet");
}

} // namespace

void answerServerClient(MacroCalls &m, const MacroPlan &plan)
{
    Transcript &t = m.transcript();
    t.section("the host's Ethernet server, through the mailbox");
    if (!plan.serverClient) {
        t.note("skipped: no Ethernet server port (give --server-port PORT)");
        return;
    }
    const auto need = plan.simulated ? static_cast<int32_t>(demo::kGreeting.size()) : 1;
    if (!plan.simulated)
        t.note(strf("waiting up to %d s for a client's bytes", plan.serverWaitMs / 1000));
    const int32_t held = awaitHeld(m, need, plan.serverWaitMs);
    if (!t.check(held >= need, strf("a client's bytes are held: %d", held)))
        return;
    const std::vector<uint8_t> request = fetchHeld(m);
    t.check(int32_t(request.size()) >= held, "ServerreadEthernet delivered the bytes held");
    if (plan.simulated)
        t.check(sameBytes(request, demo::kGreeting), "they are the client's greeting");
    t.check(m.ServerwriteEthernet(answerTo(request)) == 1, "the host took the answer for its clients");
    if (plan.simulated)
        dropTrailer(m);
    else
        t.check(m.ServerClearEthernet() == 1, "the host dropped the bytes it held");
}

} // namespace mfhost
