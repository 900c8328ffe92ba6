// The built stub as a file: PE headers, imports and exports, resources, the initial
// destination field, and the rule that the image never spells out the archive signature.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "resource.h"
#include "sfx_maker.h"
#include "vexa.h"
#include "win_paths.h"

namespace sfxtest {
namespace {

std::string StubPath() {
    return WindowsPath(SFXSTUB_PATH);
}

// Read once, on first use, and shared by every test. It is empty when the stub cannot be read,
// which the first tests assert on.
const std::vector<uint8_t>& StubBytes() {
    static const std::vector<uint8_t> bytes = ReadFileBytes(StubPath());
    return bytes;
}

// Minimal reader of a PE image of this build's width (PE32 or PE32+) held in memory.
class PeFile {
  public:
    // Holds a reference to the bytes, so they must outlive the reader. The NT headers are found
    // through e_lfanew, and the section table lies right after the optional header.
    explicit PeFile(const std::vector<uint8_t>& bytes) : bytes_(bytes) {
        const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(bytes.data());
        nt_ = reinterpret_cast<const IMAGE_NT_HEADERS*>(bytes.data() + dos->e_lfanew);
        sections_ = IMAGE_FIRST_SECTION(nt_);
    }
    const IMAGE_NT_HEADERS& Nt() const { return *nt_; }
    // Uses VirtualSize, the size of the section in memory. An RVA inside the headers or outside
    // every section gives nullptr.
    const IMAGE_SECTION_HEADER* SectionOfRva(uint32_t rva) const {
        for (int i = 0; i < nt_->FileHeader.NumberOfSections; ++i) {
            const IMAGE_SECTION_HEADER& s = sections_[i];
            if (rva >= s.VirtualAddress && rva < s.VirtualAddress + s.Misc.VirtualSize) return &s;
        }
        return nullptr;
    }
    // Same search by file offset, over each section's raw data range.
    const IMAGE_SECTION_HEADER* SectionOfOffset(size_t offset) const {
        for (int i = 0; i < nt_->FileHeader.NumberOfSections; ++i) {
            const IMAGE_SECTION_HEADER& s = sections_[i];
            if (offset >= s.PointerToRawData && offset < s.PointerToRawData + s.SizeOfRawData)
                return &s;
        }
        return nullptr;
    }
    // Maps an RVA to its file position: the section's raw offset plus the distance from its
    // VirtualAddress. For a section at VA 0x3000 with raw offset 0x1C00, RVA 0x3010 lands at file
    // offset 0x1C10.
    template <class T>
    const T* At(uint32_t rva) const {
        const IMAGE_SECTION_HEADER* s = SectionOfRva(rva);
        if (!s) return nullptr;
        return reinterpret_cast<const T*>(bytes_.data() + s->PointerToRawData +
                                          (rva - s->VirtualAddress));
    }
    // The names in the import and export tables are zero-terminated in the file, so the pointer is
    // read as a C string.
    const char* String(uint32_t rva) const { return At<char>(rva); }
    const IMAGE_DATA_DIRECTORY& Directory(int index) const {
        return nt_->OptionalHeader.DataDirectory[index];
    }
    // End of the raw data of the last section: where an appended archive begins.
    size_t ImageEnd() const {
        // Takes the greatest raw end over all sections rather than the last one listed, so it does
        // not depend on the section order in the table.
        size_t end = 0;
        for (int i = 0; i < nt_->FileHeader.NumberOfSections; ++i)
            end = std::max<size_t>(end, sections_[i].PointerToRawData + sections_[i].SizeOfRawData);
        return end;
    }

  private:
    const std::vector<uint8_t>& bytes_;
    const IMAGE_NT_HEADERS* nt_;
    const IMAGE_SECTION_HEADER* sections_;
};

// Plain byte search for the text, without its terminating zero.
bool Contains(const std::vector<uint8_t>& bytes, const std::string& text) {
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

#ifdef _WIN64
// Chosen at compile time, so the test expects the stub to have the same width as the test binary
// itself.
constexpr WORD kMachine = IMAGE_FILE_MACHINE_AMD64;
constexpr WORD kOptionalMagic = IMAGE_NT_OPTIONAL_HDR64_MAGIC;
constexpr const char* kManifestArchitecture = "processorArchitecture=\"amd64\"";
#else
constexpr WORD kMachine = IMAGE_FILE_MACHINE_I386;
constexpr WORD kOptionalMagic = IMAGE_NT_OPTIONAL_HDR32_MAGIC;
constexpr const char* kManifestArchitecture = "processorArchitecture=\"x86\"";
#endif

TEST(StubImage, IsAGuiProgramOfThisWidthImportingOnlySystemLibraries) {
    ASSERT_FALSE(StubBytes().empty()) << StubPath();
    const PeFile pe(StubBytes());
    EXPECT_EQ(pe.Nt().FileHeader.Machine, kMachine);
    EXPECT_EQ(pe.Nt().OptionalHeader.Magic, kOptionalMagic);
    EXPECT_EQ(pe.Nt().OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
    const std::vector<std::string> system = {"kernel32.dll", "user32.dll",  "comctl32.dll",
                                             "shell32.dll",  "ole32.dll",   "msvcrt.dll",
                                             "gdi32.dll",    "advapi32.dll"};
    // The import descriptors run until one whose Name is zero. Each DLL name is lowercased before
    // lookup, because the stored case can vary.
    const auto* import =
        pe.At<IMAGE_IMPORT_DESCRIPTOR>(pe.Directory(IMAGE_DIRECTORY_ENTRY_IMPORT).VirtualAddress);
    ASSERT_NE(import, nullptr);
    int count = 0;
    for (; import->Name != 0; ++import, ++count) {
        std::string name = pe.String(import->Name);
        std::transform(name.begin(), name.end(), name.begin(), ::tolower);
        EXPECT_NE(std::find(system.begin(), system.end(), name), system.end()) << name;
    }
    // Guards against a missing import table passing the loop with no checks at all.
    EXPECT_GT(count, 0);
}

// Every byte of the stub is added to every self-extractor's download. 72 KiB: what wide paths,
// the checks of a safe extraction and the small method's decoder needed beyond 64 KiB.
TEST(StubImage, FitsIn72KiB) {
    ASSERT_FALSE(StubBytes().empty()) << StubPath();
    // 73728 bytes is 72 × 1024.
    EXPECT_LE(StubBytes().size(), 73728u);
}

TEST(StubImage, ExportsTheEightArchiveFunctionsUnderTheModuleName) {
    const PeFile pe(StubBytes());
    const auto* exports =
        pe.At<IMAGE_EXPORT_DIRECTORY>(pe.Directory(IMAGE_DIRECTORY_ENTRY_EXPORT).VirtualAddress);
    ASSERT_NE(exports, nullptr);
    EXPECT_STREQ(pe.String(exports->Name), "sfxstub.exe");
    // AddressOfNames is an array of RVAs, each pointing to an export's name string.
    const auto* names = pe.At<DWORD>(exports->AddressOfNames);
    std::vector<std::string> exported;
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) exported.push_back(pe.String(names[i]));
    ASSERT_EQ(exported.size(), 8u);
    for (const char* function : {"vexa_OpenStream", "vexa_GetNumFiles", "vexa_EnumerateFiles",
                                 "vexa_GetFileInfo", "vexa_DecompressToFile", "vexa_CloseStream",
                                 "vexa_CancelOperation", "vexa_GetErrorString"}) {
        // Each function must match exactly one export. A match is the name followed by 'P' or 'i'
        // anywhere in an export name, so decorated names count. A count of 2 would mean a
        // duplicate.
        EXPECT_EQ(
            std::count_if(exported.begin(), exported.end(),
                          [&](const std::string& name) {
                              return name.find(std::string(function) + "P") != std::string::npos ||
                                     name.find(std::string(function) + "i") != std::string::npos;
                          }),
            1)
            << function;
    }
}

TEST(StubImage, NeverHoldsTheArchiveSignature) {
    const std::vector<uint8_t>& bytes = StubBytes();
    const uint8_t signature[8] = {'V', 'E', 'X', 'A', 0x01, 0x00, 0x00, 0x8F};
    // std::search returns end only when the eight bytes occur at no offset at all in the stub.
    EXPECT_EQ(std::search(bytes.begin(), bytes.end(), signature, signature + 8), bytes.end());
    // Nor the signature of the small method's archives.
    const uint8_t small[8] = {'V', 'E', 'X', 'A', 0x02, 0x00, 0x00, 0x8F};
    EXPECT_EQ(std::search(bytes.begin(), bytes.end(), small, small + 8), bytes.end());
    // The four letters alone do occur (the decorated export names spell out VEXA_ENTRY), so
    // the reader has to pass over them.
    EXPECT_TRUE(Contains(bytes, "VEXA_ENTRY"));
}

TEST(StubImage, AppendedArchiveIsFoundRightAfterTheImage) {
    // Builds a two-entry self-extractor in the work folder and opens it through the archive
    // functions, as a reader of the finished file would.
    const std::string path = WindowsPath(SFX_UNIT_WORK_DIR) + "\\appended.exe";
    ASSERT_EQ(
        FormSelfExtractor(StubPath(), BuildArchive({{"one.txt", "1"}, {"two.txt", "22"}}), path),
        "");
    // The stub carries no bytes after its last section, so the appended archive begins exactly at
    // the stub's file size.
    EXPECT_EQ(PeFile(StubBytes()).ImageEnd(), StubBytes().size());
    void* stream = nullptr;
    ASSERT_EQ(vexa_OpenStream(&stream, path.c_str(), VEXA_MODE_READ), 0u);
    EXPECT_EQ(vexa_GetNumFiles(stream), 2u);
    VEXA_ENTRY entry;
    uint64_t recordOffset = 0;
    EXPECT_EQ(vexa_GetFileInfo(stream, &entry, &recordOffset, "one.txt"), 0u);
    // The first entry's record follows the archive header directly, so its offset is the stub size
    // plus sizeof(VEXA_HEADER).
    EXPECT_EQ(recordOffset, StubBytes().size() + sizeof(VEXA_HEADER));
    EXPECT_EQ(vexa_CloseStream(stream), 0u);
}

TEST(StubImage, InitialDestinationFieldIsUniqueAndInInitialisedData) {
    const std::optional<size_t> field = FindDefaultDestination(StubBytes());
    ASSERT_TRUE(field.has_value());
    // The field must lie in the raw data of a section whose name begins with ".data", so it is
    // initialised data that is stored in the file.
    const IMAGE_SECTION_HEADER* section = PeFile(StubBytes()).SectionOfOffset(*field);
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(section->Name), 5), ".data");
}

// Resources, read through the loader from the file mapped as data.
class StubResources : public ::testing::Test {
  protected:
    // Loaded once for the whole suite as a data file with image resources, so none of the stub's
    // code runs.
    static void SetUpTestSuite() {
        module_ = ::LoadLibraryExA(StubPath().c_str(), nullptr,
                                   LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    }
    static void TearDownTestSuite() {
        if (module_) ::FreeLibrary(module_);
    }
    // Copies the resource bytes out of the mapped module. A resource that is not found gives an
    // empty vector.
    static std::vector<uint8_t> Resource(LPCSTR type, LPCSTR name) {
        const HRSRC found = ::FindResourceA(module_, name, type);
        if (!found) return {};
        const auto* data =
            static_cast<const uint8_t*>(::LockResource(::LoadResource(module_, found)));
        return std::vector<uint8_t>(data, data + ::SizeofResource(module_, found));
    }
    static HMODULE module_;
};
HMODULE StubResources::module_ = nullptr;

// Reads the fields of an extended dialog template in order.
class TemplateReader {
  public:
    // Reads past the end return a zero value but still advance the position. A short resource
    // therefore yields zeros, never a read beyond the buffer.
    explicit TemplateReader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    template <class T>
    T Read() {
        T value{};
        if (position_ + sizeof(T) <= bytes_.size())
            std::memcpy(&value, bytes_.data() + position_, sizeof(T));
        position_ += sizeof(T);
        return value;
    }
    // Keeps only the low byte of each UTF-16 unit. It stops at a zero unit, or once the position
    // has passed the end.
    std::string Text() {  // a UTF-16 string, as ANSI
        std::string text;
        for (uint16_t c; (c = Read<uint16_t>()) != 0 && position_ <= bytes_.size();)
            text += char(c);
        return text;
    }
    // Name or ordinal: "#<n>" for an ordinal.
    std::string NameOrOrdinal() {
        // A zero unit means there is no name, and 0xFFFF means an ordinal follows. Otherwise the
        // reader steps back two bytes so Text reads the string from its first unit. For example,
        // FFFF 0080 gives "#128".
        const uint16_t first = Read<uint16_t>();
        if (first == 0) return "";
        if (first == 0xFFFF) {
            std::string ordinal(1, '#');
            ordinal.append(std::to_string(Read<uint16_t>()));
            return ordinal;
        }
        position_ -= 2;
        return Text();
    }
    // Rounds up to the next multiple: position 37 aligned to 4 becomes 40.
    void AlignTo(size_t alignment) {
        position_ = (position_ + alignment - 1) / alignment * alignment;
    }
    void Skip(size_t count) { position_ += count; }

  private:
    const std::vector<uint8_t>& bytes_;
    size_t position_ = 0;
};

// One expected control: id, class, text, position and size in dialog units, and style.
struct ControlTemplate {
    int id;
    std::string windowClass;  // "#128" button, "#129" edit, "#130" static, "#131" list box
    std::string text;
    short x, y, cx, cy;
    DWORD style;
};

// Class names are compared in lower case, since a class given by name, such as msctls_progress32,
// may be stored in any case.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), ::tolower);
    return text;
}

TEST_F(StubResources, DialogMatchesItsTemplateTable) {
    const std::vector<uint8_t> bytes = Resource(RT_DIALOG, MAKEINTRESOURCEA(IDD_EXTRACT));
    ASSERT_FALSE(bytes.empty());
    TemplateReader in(bytes);
    EXPECT_EQ(in.Read<uint16_t>(), 1);       // version
    EXPECT_EQ(in.Read<uint16_t>(), 0xFFFF);  // extended template
    in.Read<DWORD>();                        // help id
    EXPECT_EQ(in.Read<DWORD>(), DWORD(WS_EX_APPWINDOW));
    EXPECT_EQ(in.Read<DWORD>(),
              DWORD(DS_SETFONT | DS_FIXEDSYS | DS_MODALFRAME | DS_CENTER | DS_SETFOREGROUND |
                    WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU));
    // The number of controls is kept until after the font, then compared with the table before any
    // control is read.
    const uint16_t count = in.Read<uint16_t>();
    EXPECT_EQ(in.Read<int16_t>(), 0);
    EXPECT_EQ(in.Read<int16_t>(), 0);
    EXPECT_EQ(in.Read<int16_t>(), 224);
    EXPECT_EQ(in.Read<int16_t>(), 210);
    EXPECT_EQ(in.NameOrOrdinal(), "");  // menu
    EXPECT_EQ(in.NameOrOrdinal(), "");  // class
    EXPECT_EQ(in.Text(), "Tarnwick Archiver self-extractor");
    // A font block follows the title because DS_SETFONT is set.
    EXPECT_EQ(in.Read<uint16_t>(), 8);    // points
    EXPECT_EQ(in.Read<uint16_t>(), 400);  // weight
    EXPECT_EQ(in.Read<uint8_t>(), 0);     // italic
    EXPECT_EQ(in.Read<uint8_t>(), DEFAULT_CHARSET);
    EXPECT_EQ(in.Text(), "MS Shell Dlg");

    constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
    const std::vector<ControlTemplate> expected = {
        {1, "#128", "Extract", 9, 188, 50, 14, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON},
        {2, "#128", "Close", 61, 188, 50, 14, kChild | WS_TABSTOP | BS_PUSHBUTTON},
        {1000, "#129", "", 7, 33, 152, 14, kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL},
        {1002, "#128", "Browse", 162, 33, 50, 14, kChild | WS_TABSTOP | BS_PUSHBUTTON},
        {1003, "#128", "Overwrite files automatically", 8, 52, 107, 10,
         kChild | WS_TABSTOP | BS_AUTOCHECKBOX},
        {-1, "#130", "Directory to extract files to:", 8, 22, 90, 8, kChild},
        {-1, "#130", "Select a directory below to extract files to, than push extract", 7, 7, 200,
         10, kChild},
        {-1, "#130", "", 123, 185, 84, 17, kChild},  // the maker's notice, checked below
        {1004, "msctls_progress32", "", 15, 85, 193, 9, kChild | WS_BORDER | WS_DISABLED},
        {1005, "#131", "", 15, 110, 194, 61,
         kChild | WS_BORDER | WS_VSCROLL | WS_TABSTOP | WS_DISABLED | LBS_SORT | LBS_NOTIFY |
             LBS_NOINTEGRALHEIGHT},
        {1006, "#130", "Current File:", 16, 75, 192, 8, kChild | WS_DISABLED},
        {1007, "#130", "Extracted files completed:", 16, 99, 192, 8, kChild | WS_DISABLED},
        {-1, "#128", "", 7, 65, 209, 113, kChild | BS_GROUPBOX},
    };
    // Asserted, so a count that differs stops the test before the control loop reads past what is
    // there.
    ASSERT_EQ(count, expected.size());
    // Bits that must be exactly as listed; the rest (such as WS_GROUP) is free.
    constexpr DWORD kChecked =
        WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_DISABLED | WS_BORDER | WS_VSCROLL | 0xFFFF;
    for (const ControlTemplate& want : expected) {
        // Each extended control item starts on a four-byte boundary.
        in.AlignTo(4);
        in.Read<DWORD>();  // help id
        in.Read<DWORD>();  // extended style
        const DWORD style = in.Read<DWORD>();
        const short x = in.Read<int16_t>(), y = in.Read<int16_t>();
        const short cx = in.Read<int16_t>(), cy = in.Read<int16_t>();
        // The id is stored as a DWORD. Narrowing it to int16_t turns both 0xFFFFFFFF and
        // 0x0000FFFF into -1, the id the table gives to static controls.
        const int id = int16_t(in.Read<DWORD>());
        const std::string windowClass = in.NameOrOrdinal();
        const std::string text = in.NameOrOrdinal();
        // Skips the creation data, whose byte count is the unit just read.
        in.Skip(in.Read<uint16_t>());
        SCOPED_TRACE("control " + std::to_string(want.id) + " " + want.text);
        EXPECT_EQ(id, want.id);
        EXPECT_EQ(Lower(windowClass), want.windowClass);
        EXPECT_EQ(std::make_tuple(x, y, cx, cy), std::make_tuple(want.x, want.y, want.cx, want.cy));
        EXPECT_EQ(style & kChecked, want.style & kChecked);
        // The control at y 185 holds the maker's notice. Its text is only required to span two
        // lines.
        if (want.y == 185) {
            EXPECT_NE(text.find('\n'), std::string::npos) << "two lines: " << text;
        } else {
            EXPECT_EQ(text, want.text);
        }
    }
}

TEST_F(StubResources, IconGroupHoldsA32And16PixelImageIn16Colours) {
    const std::vector<uint8_t> group =
        Resource(RT_GROUP_ICON, MAKEINTRESOURCEA(IDI_APPLICATION_ICON));
    ASSERT_GE(group.size(), 6u);
    TemplateReader in(group);
    // Skips the reserved and type units of the group header, then reads the image count.
    in.Skip(4);
    const uint16_t count = in.Read<uint16_t>();
    std::vector<std::pair<int, int>> images;  // size, colours
    // Each entry is 14 bytes: width, height, colour count, a reserved byte, planes, bits per
    // pixel, byte size and resource id.
    for (int i = 0; i < count; ++i) {
        const int width = in.Read<uint8_t>();
        const int height = in.Read<uint8_t>();
        const int colours = in.Read<uint8_t>();
        in.Skip(1 + 2);
        EXPECT_EQ(in.Read<uint16_t>(), 4) << "bits per pixel";
        in.Skip(4 + 2);
        EXPECT_EQ(width, height);
        images.emplace_back(width, colours);
    }
    // Sorted by size and then colours, so the order of the images in the resource does not matter.
    std::sort(images.begin(), images.end());
    EXPECT_EQ(images, (std::vector<std::pair<int, int>>{{16, 16}, {32, 16}}));
}

TEST_F(StubResources, ManifestRunsAsInvokerWithClassicControls) {
    // The manifest is resource 1 of type RT_MANIFEST and is searched as plain text.
    const std::vector<uint8_t> bytes = Resource(RT_MANIFEST, MAKEINTRESOURCEA(1));
    ASSERT_FALSE(bytes.empty());
    const std::string manifest(bytes.begin(), bytes.end());
    EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos);
    // An identity of another architecture makes Windows refuse to start the program.
    EXPECT_NE(manifest.find(kManifestArchitecture), std::string::npos);
    // Without a dependency on the Common-Controls assembly, the controls come from the system's
    // default comctl32 rather than version 6.
    EXPECT_EQ(manifest.find("Common-Controls"), std::string::npos);
}

}  // namespace
}  // namespace sfxtest
