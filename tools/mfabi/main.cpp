// mfabi: tells a host integrator which Windows bundle of MacroFunction a Qt 4
// host needs, from the host's QtCore4.dll. Prints one line; exits 0 for the
// GCC 4.7-and-later bundle, 1 for the before-GCC 4.7 bundle, 2 when it
// cannot tell.
#include "pe_image.h"
#include "verdict.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// A QtCore4.dll is a few MB; this refuses to read a disk image by mistake.
constexpr long kMaxFileSize = 256L << 20;

void usage(std::FILE *to)
{
    std::fprintf(to,
                 "usage: mfabi [-v] <the host's QtCore4.dll, or the folder that holds it>\n"
                 "Prints which MacroFunction bundle the host needs. Exit status: 0 the\n"
                 "gcc4.7-and-later bundle, 1 the before-gcc4.7 bundle, 2 cannot tell.\n"
                 "-v also prints what each function's machine code showed.\n");
}

// Also false when stat fails, so a path that does not exist goes on to readFile, which reports the
// system's reason.
bool isDirectory(const std::string &path)
{
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == S_IFDIR;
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

int report(const std::string &path, const mfabi::Verdict &verdict, bool verbose)
{
    // Evidence goes to stderr, so stdout carries just the one result line even with -v.
    if (verbose) {
        for (const std::string &line : verdict.evidence)
            std::fprintf(stderr, "mfabi: %s\n", line.c_str());
    }
    using mfabi::Convention;
    const std::string bundle = mfabi::bundleName(verdict.convention, MFABI_VERSION);
    switch (verdict.convention) {
    case Convention::Gcc47AndLater:
        std::printf("%s: built by MinGW GCC 4.7 or later (this in %%ecx): use %s\n", path.c_str(),
                    bundle.c_str());
        break;
    case Convention::BeforeGcc47:
        std::printf("%s: built by MinGW before GCC 4.7 (this on the stack): use %s\n",
                    path.c_str(), bundle.c_str());
        break;
    case Convention::CannotTell:
        std::printf("%s: cannot tell: %s\n", path.c_str(), verdict.reason.c_str());
        break;
    }
    // The enumerators' values 0, 1 and 2 are the exit statuses that usage() promises, so
    // renumbering Convention would change the program's interface.
    return static_cast<int>(verdict.convention);
}

} // namespace

int main(int argc, char **argv)
{
    bool verbose = false;
    int first = 1;
    // -v is recognised only as the first argument. Given alone it leaves argc - first at 0, which
    // prints the usage and exits with 2.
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
    if (isDirectory(path))
        path += "/QtCore4.dll";
    std::string error;
    auto bytes = readFile(path, error);
    if (!bytes) {
        std::printf("%s: cannot tell: %s\n", path.c_str(), error.c_str());
        return 2;
    }
    // The temporary PeImage owns the file's bytes and lives until report returns; the Verdict
    // holds strings of its own and does not point into it.
    return report(path, mfabi::judge(mfabi::PeImage(std::move(*bytes))), verbose);
}
