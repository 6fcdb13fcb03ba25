// A 32-bit PE image read from its bytes, as a file holds them or as the
// loader mapped them: the section table and the export directory, enough to
// find an exported function's code. Every offset read from the image is
// checked against its size, so that a truncated or hostile image gives an
// error and never a read past the buffer.
#ifndef MF_SERIAL_DECODER_PE_IMAGE_H
#define MF_SERIAL_DECODER_PE_IMAGE_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mf::decoder {

struct Section {
    uint32_t virtualAddress = 0;
    uint32_t virtualSize = 0;
    uint32_t rawOffset = 0;
    uint32_t rawSize = 0;
};

// Bytes of the image from one address to the end of their section.
struct CodeView {
    const uint8_t *data = nullptr;
    size_t size = 0;
    uint32_t rva = 0; // of data[0]
};

struct ImportedDll {
    std::string_view name;
    uint32_t addressTableRva = 0;
};

class PeImage {
public:
    // A file's bytes; empty with error() set when they are not a 32-bit x86
    // PE image.
    explicit PeImage(std::vector<uint8_t> bytes);
    // A module as the loader mapped it at base, which must stay loaded
    // while the image is used: read in place, SizeOfImage bytes from base.
    static PeImage mapped(const uint8_t *base);
    // A file's image points into its own bytes: moved, never copied.
    PeImage(const PeImage &) = delete;
    PeImage &operator=(const PeImage &) = delete;
    PeImage(PeImage &&) = default;
    PeImage &operator=(PeImage &&) = default;

    bool valid() const { return error_.empty(); }
    const std::string &error() const { return error_; }
    bool isDll() const { return isDll_; }
    uint16_t majorOsVersion() const { return majorOs_; }
    uint16_t majorSubsystemVersion() const { return majorSubsystem_; }

    // The code of an exported function by name; nothing when the name is not
    // exported, is forwarded to another DLL, or points outside the file.
    std::optional<CodeView> exportedCode(std::string_view name) const;
    // Every name the export directory lists, in its order; empty when the
    // directory cannot be read.
    std::vector<std::string_view> exportedNames() const;
    // The DLL's own name as its export directory records it.
    std::optional<std::string_view> exportedDllName() const;
    // The bytes from an address of the image to the end of its section.
    std::optional<CodeView> codeAt(uint32_t rva) const;
    // The image's address of an absolute one in its code: relative to where
    // the loader put a mapped module, to the preferred base in a file.
    std::optional<uint32_t> rvaOfAddress(uint32_t address) const;
    // The four bytes at an address of the image.
    std::optional<uint32_t> wordAt(uint32_t rva) const;
    // The DLLs the image imports from, each with the address of its table
    // of imported addresses (which the loader fills in a mapped module).
    std::vector<ImportedDll> importedDlls() const;
    // The name of the function imported through one slot of such a table;
    // nothing for a slot of no table or an import by ordinal.
    std::optional<std::string_view> importedNameAt(uint32_t slotRva) const;

private:
    PeImage(const uint8_t *base, size_t size);
    void load();
    void forgetTables();
    bool readHeaders();
    bool readSections(size_t at, unsigned count);
    std::optional<size_t> offsetOf(uint32_t rva, uint32_t length) const;
    uint64_t extent(const Section &s) const;
    std::optional<uint32_t> exportRva(std::string_view name) const;
    template <typename Visit> void forEachImport(Visit visit) const;
    std::optional<uint32_t> u32(size_t at) const;
    std::optional<uint16_t> u16(size_t at) const;
    std::optional<std::string_view> cString(uint32_t rva) const;
    bool fail(std::string message);

    std::vector<uint8_t> file_;
    const uint8_t *data_ = nullptr;
    size_t size_ = 0;
    bool mapped_ = false;
    std::vector<Section> sections_;
    std::string error_;
    uint32_t exportDirRva_ = 0;
    uint32_t exportDirSize_ = 0;
    uint16_t majorOs_ = 0;
    uint16_t majorSubsystem_ = 0;
    uint32_t importDirRva_ = 0;
    uint32_t imageBase_ = 0;
    uint32_t sizeOfImage_ = 0;
    bool isDll_ = false;
};

} // namespace mf::decoder

#endif
