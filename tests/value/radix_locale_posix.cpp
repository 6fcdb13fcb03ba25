/*
 * Builds the named locale with localedef in a temporary directory and points LOCPATH there, so
 * that setlocale can find it.
 */
#include "radix_locale.h"

#include <QTemporaryDir>

#include <clocale>
#include <cstdlib>
#include <memory>
#include <string>

namespace valuetest {

namespace {
std::unique_ptr<QTemporaryDir> g_localeDir;
} // namespace

std::vector<const char *> radixLocaleNames() { return {"de_DE", "ps_AF"}; }

bool selectRadixLocale(const char *name)
{
    g_localeDir = std::make_unique<QTemporaryDir>();
    if (!g_localeDir->isValid())
        return false;
    const std::string locale = std::string(name) + ".UTF-8";
    const std::string command = "localedef -c -i " + std::string(name) + " -f UTF-8 '" +
                                g_localeDir->path().toStdString() + "/" + locale +
                                "' >/dev/null 2>&1";
    // The exit status does not decide: localedef -c can write a usable locale and still report
    // warnings. The setlocale result below decides.
    [[maybe_unused]] const int status = std::system(command.c_str());
    setenv("LOCPATH", g_localeDir->path().toLocal8Bit().constData(), 1);
    return std::setlocale(LC_NUMERIC, locale.c_str()) != nullptr;
}

void restoreCLocale()
{
    // Leave the locale before its directory is removed.
    std::setlocale(LC_NUMERIC, "C");
    unsetenv("LOCPATH");
    g_localeDir.reset();
}

} // namespace valuetest
