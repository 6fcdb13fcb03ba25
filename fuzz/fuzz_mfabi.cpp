// mfabi's reading of a DLL: any bytes give a verdict, never a read outside
// them.
#include "pe_image.h"
#include "verdict.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const mfabi::Verdict v = mfabi::judge(mfabi::PeImage(std::vector<uint8_t>(data, data + size)));
    if (v.convention == mfabi::Convention::CannotTell && v.reason.empty())
        __builtin_trap();
    return 0;
}
