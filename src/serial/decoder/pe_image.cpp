/*
 * Parses a 32-bit PE image from one buffer, which is either a file's bytes or a module in memory,
 * and looks up its exports, imports and code. The constructors run the parse: the headers yield
 * the directory addresses and the section table, and a failure clears these again so that lookups
 * through them find nothing. A lookup turns an RVA into a buffer offset by way of the section
 * table, then reads numbers with u16 and u32. The string and code views handed out point into the
 * buffer and own nothing.
 */
#include "serial/decoder/pe_image.h"

#include <utility>

namespace mf::decoder {

namespace {

constexpr uint16_t kMachineI386 = 0x14c;
constexpr uint16_t kMagicPe32 = 0x10b;
constexpr uint16_t kCharacteristicDll = 0x2000;
constexpr size_t kCoffHeaderSize = 20;
constexpr size_t kSectionHeaderSize = 40;
constexpr size_t kExportDirectorySize = 40;
// Far more than any real DLL has; bounds the work on a hostile file.
constexpr unsigned kMaxSections = 96;
constexpr uint32_t kMaxExportNames = 1u << 20;
constexpr size_t kImportDescriptorSize = 20;
constexpr unsigned kMaxImportedDlls = 4096;
constexpr uint32_t kMaxImportsPerDll = 1u << 16;
constexpr uint32_t kImportByOrdinal = 0x80000000u;
// A mapped module's headers lie in its first page, which is always mapped.
constexpr size_t kHeaderPage = 4096;

} // namespace

// data_ and size_ are taken from file_ after the move, which works because the class declares
// file_ before them. Moving the image later keeps data_ good, as a moved vector hands over its
// buffer.
PeImage::PeImage(std::vector<uint8_t> bytes)
    : file_(std::move(bytes)), data_(file_.data()), size_(file_.size())
{
    load();
}

PeImage::PeImage(const uint8_t *base, size_t size) : data_(base), size_(size), mapped_(true)
{
    load();
}

void PeImage::load()
{
    if (!readHeaders())
        forgetTables();
}

// Without sections offsetOf and codeAt answer nothing, and a directory address of 0 stops the
// export and import lookups at their first test.
void PeImage::forgetTables()
{
    sections_.clear();
    exportDirRva_ = exportDirSize_ = importDirRva_ = 0;
}

// Parses twice, because the mapped length is known only from the headers: the first view covers
// one page, the second takes SizeOfImage as its bound and starts afresh.
PeImage PeImage::mapped(const uint8_t *base)
{
    PeImage headers(base, kHeaderPage);
    if (headers.valid() && headers.sizeOfImage_ >= kHeaderPage)
        return PeImage(base, headers.sizeOfImage_);
    // The headers parsed, but their size is below one page. Without an error set here, the
    // one-page view would be returned as a valid image.
    if (headers.valid()) {
        headers.forgetTables();
        headers.fail("implausible size of image");
    }
    return headers;
}

bool PeImage::fail(std::string message)
{
    error_ = std::move(message);
    return false;
}

// Reads little-endian at a buffer offset, not an RVA. Testing size_ - at after at > size_ keeps a
// huge offset from wrapping, as at + 2 could.
std::optional<uint16_t> PeImage::u16(size_t at) const
{
    if (at > size_ || size_ - at < 2)
        return std::nullopt;
    return static_cast<uint16_t>(data_[at] | data_[at + 1] << 8);
}

std::optional<uint32_t> PeImage::u32(size_t at) const
{
    if (at > size_ || size_ - at < 4)
        return std::nullopt;
    uint32_t value = 0;
    for (size_t i = 4; i-- > 0;)
        value = value << 8 | data_[at + i];
    return value;
}

bool PeImage::readHeaders()
{
    // The 64-byte minimum covers the four bytes at 0x3c, so the unchecked dereference below has a
    // value.
    if (size_ < 64 || data_[0] != 'M' || data_[1] != 'Z')
        return fail("not a Windows executable or DLL (no MZ header)");
    const size_t pe = *u32(0x3c);
    const auto signature = u32(pe);
    if (!signature || *signature != 0x00004550)
        return fail("not a PE file (no PE signature)");
    const size_t coff = pe + 4;
    const auto machine = u16(coff);
    const auto sectionCount = u16(coff + 2);
    const auto optionalSize = u16(coff + 16);
    const auto characteristics = u16(coff + 18);
    if (!machine || !sectionCount || !optionalSize || !characteristics)
        return fail("truncated PE header");
    if (*machine != kMachineI386)
        return fail("not a 32-bit x86 image");
    isDll_ = (*characteristics & kCharacteristicDll) != 0;

    const size_t optional = coff + kCoffHeaderSize;
    const auto magic = u16(optional);
    if (!magic || *magic != kMagicPe32)
        return fail("not a PE32 image (optional header)");
    const auto imageBase = u32(optional + 28);
    const auto majorOs = u16(optional + 40);
    const auto majorSubsystem = u16(optional + 48);
    const auto sizeOfImage = u32(optional + 56);
    const auto directoryCount = u32(optional + 92);
    if (!imageBase || !majorOs || !majorSubsystem || !sizeOfImage || !directoryCount)
        return fail("truncated optional header");
    imageBase_ = *imageBase;
    majorOs_ = *majorOs;
    majorSubsystem_ = *majorSubsystem;
    sizeOfImage_ = *sizeOfImage;
    // The export entry takes bytes 96 to 103 of the optional header and the import address bytes
    // 104 to 107. An entry is read only if both the directory count and the header's stated size
    // cover it; otherwise its address stays 0, which lookups take as absent.
    if (*directoryCount >= 1 && *optionalSize >= 104) {
        const auto rva = u32(optional + 96);
        const auto size = u32(optional + 100);
        if (!rva || !size)
            return fail("truncated data directories");
        exportDirRva_ = *rva;
        exportDirSize_ = *size;
    }
    if (*directoryCount >= 2 && *optionalSize >= 112) {
        const auto rva = u32(optional + 104);
        if (!rva)
            return fail("truncated data directories");
        importDirRva_ = *rva;
    }
    return readSections(optional + *optionalSize, *sectionCount);
}

bool PeImage::readSections(size_t at, unsigned count)
{
    if (count == 0 || count > kMaxSections)
        return fail("implausible section count");
    for (unsigned i = 0; i < count; ++i, at += kSectionHeaderSize) {
        const auto virtualSize = u32(at + 8);
        const auto virtualAddress = u32(at + 12);
        const auto rawSize = u32(at + 16);
        const auto rawOffset = u32(at + 20);
        if (!virtualSize || !virtualAddress || !rawSize || !rawOffset)
            return fail("truncated section table");
        sections_.push_back({*virtualAddress, *virtualSize, *rawOffset, *rawSize});
    }
    return true;
}

// A file holds a section's raw bytes; the loader maps its virtual size.
uint64_t PeImage::extent(const Section &s) const
{
    // With a virtual size of 0x1234 and a raw size of 0x1400, a file gives 0x1400 and a mapped
    // module 0x1234. A mapped section with virtual size 0 falls back to its raw size.
    return mapped_ && s.virtualSize != 0 ? s.virtualSize : s.rawSize;
}

// Succeeds only if all length bytes lie in one section. Take a section at 0x1000 with raw offset
// 0x400 and raw size 0x600: in a file, RVA 0x1010 gives 0x410, while four bytes at 0x15fe would
// end past the section and give nothing. In a mapped module the RVA is itself the offset.
std::optional<size_t> PeImage::offsetOf(uint32_t rva, uint32_t length) const
{
    for (const Section &s : sections_) {
        if (rva < s.virtualAddress)
            continue;
        // The sums are done in 64 bits, since a 32-bit into + length could wrap and pass the test.
        const uint64_t into = rva - s.virtualAddress;
        if (into + length > extent(s))
            continue;
        const uint64_t offset = mapped_ ? uint64_t{rva} : s.rawOffset + into;
        if (offset + length > size_)
            return std::nullopt;
        return static_cast<size_t>(offset);
    }
    return std::nullopt;
}

std::optional<std::string_view> PeImage::cString(uint32_t rva) const
{
    const auto at = offsetOf(rva, 1);
    if (!at)
        return std::nullopt;
    size_t end = *at;
    while (end < size_ && data_[end] != 0)
        ++end;
    if (end == size_)
        return std::nullopt;
    return std::string_view(reinterpret_cast<const char *>(data_ + *at), end - *at);
}

std::optional<uint32_t> PeImage::exportRva(std::string_view name) const
{
    if (exportDirRva_ == 0)
        return std::nullopt;
    const auto dir = offsetOf(exportDirRva_, kExportDirectorySize);
    if (!dir)
        return std::nullopt;
    // offsetOf vouched for all 40 bytes of the directory, so its fields can be dereferenced
    // unchecked. The three tables are checked here for their first element only; u32 and u16 bound
    // the later reads.
    const uint32_t functionCount = *u32(*dir + 20);
    const uint32_t nameCount = *u32(*dir + 24);
    const auto functions = offsetOf(*u32(*dir + 28), 4);
    const auto names = offsetOf(*u32(*dir + 32), 4);
    const auto ordinals = offsetOf(*u32(*dir + 36), 2);
    if (!functions || !names || !ordinals || nameCount > kMaxExportNames)
        return std::nullopt;
    for (uint32_t i = 0; i < nameCount; ++i) {
        const auto nameRva = u32(*names + 4 * size_t{i});
        const auto index = u16(*ordinals + 2 * size_t{i});
        if (!nameRva || !index)
            return std::nullopt;
        // The walk is linear, so the names need not be sorted. A name's position picks an entry of
        // the ordinal table, and that entry indexes the function table: name 5 with ordinal entry
        // 9 takes function 9. An unreadable name compares unequal and is passed over.
        if (cString(*nameRva) != name)
            continue;
        if (*index >= functionCount)
            return std::nullopt;
        return u32(*functions + 4 * size_t{*index});
    }
    return std::nullopt;
}

std::vector<std::string_view> PeImage::exportedNames() const
{
    if (exportDirRva_ == 0)
        return {};
    const auto dir = offsetOf(exportDirRva_, kExportDirectorySize);
    if (!dir)
        return {};
    const uint32_t nameCount = *u32(*dir + 24);
    const auto names = offsetOf(*u32(*dir + 32), 4);
    if (!names || nameCount > kMaxExportNames)
        return {};
    std::vector<std::string_view> found;
    for (uint32_t i = 0; i < nameCount; ++i) {
        const auto nameRva = u32(*names + 4 * size_t{i});
        const auto name = nameRva ? cString(*nameRva) : std::nullopt;
        // One unreadable name empties the whole list, so that a partial list is not taken for the
        // full one.
        if (!name)
            return {};
        found.push_back(*name);
    }
    return found;
}

std::optional<std::string_view> PeImage::exportedDllName() const
{
    if (exportDirRva_ == 0)
        return std::nullopt;
    const auto dir = offsetOf(exportDirRva_, kExportDirectorySize);
    if (!dir)
        return std::nullopt;
    return cString(*u32(*dir + 12));
}

// For a file section at 0x1000 with raw offset 0x400 and raw size 0x600, RVA 0x1010 gives the
// bytes from 0x410 up to 0xa00, 0x5f0 in all. A section cut off by the end of the buffer gives
// nothing, even when the address itself is inside.
std::optional<CodeView> PeImage::codeAt(uint32_t rva) const
{
    for (const Section &s : sections_) {
        if (rva < s.virtualAddress || rva - s.virtualAddress >= extent(s))
            continue;
        const uint64_t start = mapped_ ? s.virtualAddress : s.rawOffset;
        const uint64_t offset = start + (rva - s.virtualAddress);
        const uint64_t end = start + extent(s);
        if (end > size_)
            return std::nullopt;
        return CodeView{data_ + offset, static_cast<size_t>(end - offset), rva};
    }
    return std::nullopt;
}

std::optional<CodeView> PeImage::exportedCode(std::string_view name) const
{
    const auto rva = exportRva(name);
    if (!rva)
        return std::nullopt;
    // An address inside the export directory names another DLL's function.
    if (*rva >= exportDirRva_ && *rva - exportDirRva_ < exportDirSize_)
        return std::nullopt;
    return codeAt(*rva);
}

std::optional<uint32_t> PeImage::rvaOfAddress(uint32_t address) const
{
    const auto base = mapped_ ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data_)) : imageBase_;
    if (address < base || address - base >= sizeOfImage_)
        return std::nullopt;
    return address - base;
}

std::optional<uint32_t> PeImage::wordAt(uint32_t rva) const
{
    const auto at = offsetOf(rva, 4);
    if (!at)
        return std::nullopt;
    return u32(*at);
}

// visit(name, address table, name table) for each imported DLL until it
// answers false; a file written without a name table reads the address
// table for names, as the loader does.
template <typename Visit> void PeImage::forEachImport(Visit visit) const
{
    if (importDirRva_ == 0)
        return;
    for (unsigned i = 0; i < kMaxImportedDlls; ++i) {
        const auto at = offsetOf(importDirRva_ + static_cast<uint32_t>(i * kImportDescriptorSize),
                                 kImportDescriptorSize);
        if (!at)
            return;
        const uint32_t nameTable = *u32(*at);
        const uint32_t nameRva = *u32(*at + 12);
        const uint32_t addressTable = *u32(*at + 16);
        // The list carries no count: a descriptor without a name or address table ends it.
        if (nameRva == 0 || addressTable == 0)
            return;
        const auto name = cString(nameRva);
        if (name && !visit(*name, addressTable, nameTable ? nameTable : addressTable))
            return;
    }
}

std::vector<ImportedDll> PeImage::importedDlls() const
{
    std::vector<ImportedDll> dlls;
    forEachImport([&](std::string_view name, uint32_t addressTable, uint32_t) {
        dlls.push_back({name, addressTable});
        return true;
    });
    return dlls;
}

std::optional<std::string_view> PeImage::importedNameAt(uint32_t slotRva) const
{
    std::optional<std::string_view> found;
    forEachImport([&](std::string_view, uint32_t addressTable, uint32_t nameTable) {
        if (slotRva < addressTable || (slotRva - addressTable) % 4 != 0
            || (slotRva - addressTable) / 4 >= kMaxImportsPerDll)
            return true;
        const uint32_t index = (slotRva - addressTable) / 4;
        // A zero entry closes a table, so the entries are walked from the start. Address tables
        // can lie one after another, and a slot of the next table would otherwise pass for a far
        // entry of this one. A slot 8 bytes in has index 2 and needs entries 0, 1 and 2 to be
        // non-zero.
        for (uint32_t i = 0; i <= index; ++i) {
            const auto entry = wordAt(nameTable + 4 * i);
            if (!entry || *entry == 0)
                return true; // the table ends before the slot
        }
        const uint32_t entry = *wordAt(nameTable + 4 * index);
        if ((entry & kImportByOrdinal) == 0)
            found = cString(entry + 2); // after the hint
        // The slot's table is found, so the walk stops; for an import by ordinal, found stays
        // empty.
        return false;
    });
    return found;
}

} // namespace mf::decoder
