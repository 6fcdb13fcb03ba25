/*
 * Passes each Qt 4 message's text to a recorder kept in a file-level pointer, because the handler
 * carries no context.
 */
#include "app_harness.h"

#include <QtGlobal>

namespace mftest {

namespace {

void (*recorder)(const std::string &) = nullptr;

void forward(QtMsgType, const char *text) { recorder(text); }

} // namespace

void routeQtMessages(void (*record)(const std::string &text))
{
    recorder = record;
    qInstallMsgHandler(record ? &forward : nullptr);
}

} // namespace mftest
