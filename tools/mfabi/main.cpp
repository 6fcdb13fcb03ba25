// mfabi: tells a host integrator which C++ conventions a Qt 4 host's
// QtCore4.dll has, as MacroFunction.dll reads them from the loaded QtCore4.dll
// before its first call on a port, and so whether the DLL serves the host's
// serial ports. Prints one line; exits 0 for the GCC 4.7-and-later
// conventions, 1 for those before GCC 4.7 (both served), 2 when it cannot
// tell or the file is a Qt core the DLL does not import (the serial exports
// then leave the host's ports alone).
#include "serial/decoder/pe_image.h"
#include "serial/decoder/verdict.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace decoder = mf::decoder;

// A QtCore4.dll is a few MB; this refuses to read a disk image by mistake.
constexpr long kMaxFileSize = 256L << 20;

void usage(std::FILE *to)
{
    std::fprintf(to,
                 "usage: mfabi [-v] <the host's QtCore4.dll, or the folder that holds it>\n"
                 "(a folder with QtCored4.dll alone: that one)\n"
                 "Prints the C++ conventions of the host's Qt and whether MacroFunction.dll\n"
                 "serves its serial ports. Exit status: 0 MinGW GCC 4.7 and later, 1 MinGW\n"
                 "before GCC 4.7 (both served), 2 cannot tell, or a Qt core other than the\n"
                 "QtCore4.dll the DLL imports, such as a debug QtCored4.dll (the serial\n"
                 "exports then give their missing-port results). -v also prints what each\n"
                 "function's machine code showed.\n");
}

// Also false when stat fails, so a path that does not exist goes on to readFile, which reports the
// system's reason.
bool isDirectory(const std::string &path)
{
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == S_IFDIR;
}

bool exists(const std::string &path)
{
    struct stat st{};
    return stat(path.c_str(), &st) == 0;
}

// Sets error only when it returns nothing. An empty file is a success with no bytes; PeImage then
// refuses it for its missing header.
std::optional<std::vector<uint8_t>> readFile(const std::string &path, std::string &error)
{
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    long size = -1;
    // The size is checked before the buffer is allocated, and a size over the limit is kept so
    // that the message below can tell it from a failed read.
    if (std::fseek(f, 0, SEEK_END) == 0 && (size = std::ftell(f)) >= 0 && size <= kMaxFileSize
        && std::fseek(f, 0, SEEK_SET) == 0) {
        bytes.resize(static_cast<size_t>(size));
        // A short read is turned into the same -1 that a failed ftell gives, so f is closed in one
        // place on both paths.
        if (size > 0 && std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size())
            size = -1;
    }
    std::fclose(f);
    if (size < 0 || size > kMaxFileSize) {
        error = size > kMaxFileSize ? "too large for a DLL" : "cannot be read";
        return std::nullopt;
    }
    return bytes;
}

void cannotTell(const std::string &path, const std::string &reason)
{
    std::printf("%s: cannot tell: %s; MacroFunction.dll %s would leave the host's serial ports "
                "alone\n",
                path.c_str(), reason.c_str(), MFABI_VERSION);
}

// Told apart, but not the core the DLL imports: a debug host's QtCored4.dll.
int notImported(const std::string &path, const std::string_view name, bool olderConventions)
{
    std::printf("%s: built by MinGW %s, but it is %.*s and MacroFunction.dll %s imports %.*s: "
                "the DLL does not load beside it alone, and with a %.*s found as well it would "
                "leave the host's serial ports alone\n",
                path.c_str(), olderConventions ? "before GCC 4.7" : "GCC 4.7 or later",
                static_cast<int>(name.size()), name.data(), MFABI_VERSION,
                static_cast<int>(decoder::kImportedQtCore.size()), decoder::kImportedQtCore.data(),
                static_cast<int>(decoder::kImportedQtCore.size()), decoder::kImportedQtCore.data());
    return 2;
}

int report(const std::string &path, const decoder::PeImage &image, const decoder::Verdict &verdict,
           bool verbose)
{
    if (verbose) {
        for (const std::string &line : verdict.evidence)
            std::fprintf(stderr, "mfabi: %s\n", line.c_str());
    }
    using decoder::Convention;
    const auto name = image.exportedDllName();
    if (verdict.convention != Convention::CannotTell && name && !decoder::isImportedQtCore(*name))
        return notImported(path, *name, verdict.convention == Convention::BeforeGcc47);
    switch (verdict.convention) {
    case Convention::Gcc47AndLater:
        std::printf("%s: built by MinGW GCC 4.7 or later (this in %%ecx, the callee pops): "
                    "MacroFunction.dll %s serves it\n",
                    path.c_str(), MFABI_VERSION);
        break;
    case Convention::BeforeGcc47:
        std::printf("%s: built by MinGW before GCC 4.7 (this on the stack, the caller pops): "
                    "MacroFunction.dll %s serves it\n",
                    path.c_str(), MFABI_VERSION);
        break;
    case Convention::CannotTell:
        cannotTell(path, verdict.reason);
        break;
    }
    return static_cast<int>(verdict.convention);
}

} // namespace

int main(int argc, char **argv)
{
    bool verbose = false;
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "-v") == 0) {
        verbose = true;
        ++first;
    }
    if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        usage(stdout);
        return 0;
    }
    if (argc - first != 1) {
        usage(stderr);
        return 2;
    }
    std::string path = argv[first];
    if (isDirectory(path)) {
        // A debug host's folder holds QtCored4.dll alone.
        const std::string debugCore = path + "/QtCored4.dll";
        path += "/QtCore4.dll";
        if (!exists(path) && exists(debugCore))
            path = debugCore;
    }
    std::string error;
    auto bytes = readFile(path, error);
    if (!bytes) {
        cannotTell(path, error);
        return 2;
    }
    const decoder::PeImage image(std::move(*bytes));
    return report(path, image, decoder::judge(image), verbose);
}
