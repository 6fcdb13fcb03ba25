/*
 * Passes Qt 5 messages, converted to UTF-8, to one recorder; a null recorder brings Qt's default
 * handler back instead.
 */
#include "app_harness.h"

#include <QString>
#include <QtGlobal>

namespace mftest {

namespace {

void (*recorder)(const std::string &) = nullptr;

void forward(QtMsgType, const QMessageLogContext &, const QString &text)
{
    recorder(text.toStdString());
}

} // namespace

void routeQtMessages(void (*record)(const std::string &text))
{
    recorder = record;
    qInstallMessageHandler(record ? &forward : nullptr);
}

} // namespace mftest
