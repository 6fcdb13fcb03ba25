// mfabi's reading of a DLL: any bytes give a verdict, never a read outside
// them.
#include "serial/decoder/pe_image.h"
#include "serial/decoder/verdict.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace mf::decoder;
    const Verdict v = judge(PeImage(std::vector<uint8_t>(data, data + size)));
    if (v.convention == Convention::CannotTell && v.reason.empty())
        __builtin_trap();
    return 0;
}
