// The library file as loaded: where it is, its version and digest, every
// export of the list found in it, and what got loaded with it.
#include "checks.h"
#include "port_code.h"
#include "sha256.h"

namespace mfcheck {

namespace {

// A port class's code that takes this the other way from the host's Qt core
// makes the serial exports call no port: a warning, as for the Qt cores.
void checkPortCode(const std::string &file, const LoadedLibrary &library, Group &group)
{
    const PortCodeReading reading = readPortCode(file);
    if (!reading.error.empty()) {
        group.fail("port code in " + file + ": " + reading.error);
        return;
    }
    if (reading.members.empty())
        group.figure("port code in " + file + ": no port class's bytesAvailable() among its "
                     "exports: cannot tell");
    for (const PortCodeReading::Member &member : reading.members) {
        group.figure("port code in " + file + ": " + member.name + ": " +
                     conventionName(member.convention));
        if (library.hostConvention && *library.hostConvention != mf::decoder::Convention::CannotTell &&
            member.convention != mf::decoder::Convention::CannotTell &&
            member.convention != *library.hostConvention)
            group.figure("WARNING: " + member.name + " in " + file +
                         " takes this the other way from the host's Qt core: the serial exports "
                         "call no port of it");
    }
}

} // namespace

void checkLibrary(const Context &context, Group &group)
{
    const LoadedLibrary &library = context.library;
    group.figure("file: " + library.file);
    group.figure("version: " + (library.version.empty() ? std::string("(none)")
                                                        : library.version));
    const std::optional<std::string> digest = fileSha256(library.file);
    if (digest)
        group.figure("SHA-256: " + *digest);
    else
        group.fail("cannot read " + library.file + " for its SHA-256");
    const size_t count = exportList().size();
    group.figure(strf("exports: %zu of %zu found in the file", count - library.missing.size() -
                                                                   library.foreign.size(),
                      count));
    for (const std::string &name : library.missing)
        group.differ({"export " + name, "library: missing; list: exported",
                      "every export of the list is in the file"});
    for (const std::string &name : library.foreign)
        group.differ({"export " + name, "library: resolved from another file; list: its own",
                      "every export of the list is defined by the file itself"});
    for (const ExportSymbol &symbol : exportList())
        group.detail(strf("  %2d %s", symbol.ordinal, symbol.name));
    group.figure(strf("loaded with it: %zu file%s", library.modules.size(),
                      library.modules.size() == 1 ? "" : "s"));
    for (const std::string &module : library.modules)
        group.figure("  " + module);
    for (const std::string &note : library.notes)
        group.figure(note);
    for (const std::string &warning : library.warnings)
        group.figure("WARNING: " + warning);
    for (const std::string &detail : library.details)
        group.detail(detail);
    for (const std::string &file : context.options.portFiles)
        checkPortCode(file, library, group);
}

} // namespace mfcheck
