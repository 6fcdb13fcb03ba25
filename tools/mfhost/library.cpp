/*
 * Loads the library and fills the export table by walking mf_exports.inc, looking up each entry by
 * name. Failed lookups are gathered instead of thrown at once, so a single StartError can name
 * them all. A Library that has been constructed therefore has a full table.
 */
#include "errors.h"
#include "exports.h"
#include "library_platform.h"

namespace mfhost {
namespace {

// Resolves names one by one and remembers those the file lacks.
class Resolver {
public:
    explicit Resolver(void *handle) : handle_(handle) {}

    template <typename Fn>
    void operator()(Fn &slot, const char *name)
    {
        void *symbol = findExport(handle_, name);
        if (symbol)
            slot = reinterpret_cast<Fn>(symbol);
        else
            missing_.push_back(name);
    }

    const std::vector<std::string> &missing() const { return missing_; }

private:
    void *handle_;
    std::vector<std::string> missing_;
};

void resolveAll(Resolver &r, ExportTable &t)
{
// A function's member name doubles as its export name; a constructor's symbol is listed apart from
// the member that holds it.
#define MF_EXPORT_FUNCTION(ordinal, name) r(t.name, #name);
#define MF_EXPORT_CONSTRUCTOR(ordinal, symbol, entry) r(t.entry, symbol);
#include "mf_exports.inc"
#undef MF_EXPORT_FUNCTION
#undef MF_EXPORT_CONSTRUCTOR
}

std::string joined(const std::vector<std::string> &names)
{
    std::string text;
    for (const std::string &name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

} // namespace

Library::Library(const std::string &path)
{
    std::string error;
    handle_ = loadLibrary(path, &location_, &error);
    if (!handle_)
        throw StartError("cannot load the library " + path + ": " + error);
    Resolver resolver(handle_);
    resolveAll(resolver, table_);
    if (!resolver.missing().empty()) {
        const auto &missing = resolver.missing();
        // A constructor that throws gets no destructor call, so the handle has to be released
        // here.
        unloadLibrary(handle_);
        throw StartError(location_ + " lacks " + std::to_string(missing.size()) + " of the " +
                         std::to_string(kExportCount) + " exports: " + joined(missing));
    }
}

Library::~Library() { unloadLibrary(handle_); }

} // namespace mfhost
