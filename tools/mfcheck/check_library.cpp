// The library file as loaded: where it is, its version and digest, every
// export of the list found in it, and what got loaded with it.
#include "checks.h"
#include "sha256.h"

namespace mfcheck {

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
}

} // namespace mfcheck
