#include "MacroFunction.h"
#include "time/sleep/sleep.h"

extern "C" {

void DELAY(uint32_t milliseconds)
{
    if (milliseconds == 0)
        mf::yieldProcessor();
    else
        mf::sleepMilliseconds(milliseconds);
}

} // extern "C"
