/*
 * Edits and reads a program's version-information resource. ApplyVersionFields converts the fields
 * to UTF-16 with PrepareFields, then either parses the existing tree through ParseRoot or starts a
 * new one. FileVersion and ProductVersion values that parse as numbers also go into the fixed
 * block, and every StringTable is rewritten. A StringFileInfo with a US English table is added
 * when missing, as is a VarFileInfo with a Translation built from the table keys, and the tree is
 * then serialized. ReadVersionInfo parses with the same ParseRoot and reports both version numbers
 * and the first table's strings. Key comparisons ignore case only for ASCII letters.
 */
#include "pe/version_info.h"

#include <algorithm>
#include <charconv>

#include "byte_fields.h"
#include "pe/utf16.h"
#include "version_node.h"

namespace vexa::pe {
namespace {

constexpr char16_t kRootKey[] = u"VS_VERSION_INFO";
constexpr char16_t kStringFileInfoKey[] = u"StringFileInfo";
constexpr char16_t kVarFileInfoKey[] = u"VarFileInfo";
constexpr char16_t kTranslationKey[] = u"Translation";
// US English in Unicode: the table a program without version information gets.
constexpr char16_t kNewTableKey[] = u"040904B0";

// VS_FIXEDFILEINFO: thirteen little-endian 32-bit fields.
constexpr size_t kFixedInfoBytes = 52;
// ParseRoot refuses a fixed block whose first field differs from this.
constexpr uint32_t kFixedInfoSignature = 0xFEEF04BD;
// Byte offsets in the 52-byte block; each version takes two 32-bit fields, the more significant
// first.
enum FixedInfoField : size_t {
    kSignature = 0,
    kStrucVersion = 4,
    kFileVersionMs = 8,
    kFileVersionLs = 12,
    kProductVersionMs = 16,
    kProductVersionLs = 20,
    kFileFlagsMask = 24,
    kFileOs = 32,
    kFileType = 36,
};

std::vector<uint8_t> NewFixedInfo() {
    std::vector<uint8_t> info(kFixedInfoBytes, 0);
    StoreLe(info, kSignature, 4, kFixedInfoSignature);
    StoreLe(info, kStrucVersion, 4, 0x00010000);
    StoreLe(info, kFileFlagsMask, 4, 0x3F);
    StoreLe(info, kFileOs, 4, 0x00040004);  // VOS_NT_WINDOWS32
    StoreLe(info, kFileType, 4, 1);         // VFT_APP
    return info;
}

// The high word of each field holds the earlier part: ms 0x00020005 and ls 0x00010007 give
// 2.5.1.7.
FourPartVersion LoadVersion(const std::vector<uint8_t>& info, size_t msOffset) {
    const uint32_t ms = LoadLe(info, msOffset, 4);
    const uint32_t ls = LoadLe(info, msOffset + 4, 4);
    return {uint16_t(ms >> 16), uint16_t(ms), uint16_t(ls >> 16), uint16_t(ls)};
}

void StoreVersion(std::vector<uint8_t>& info, size_t msOffset, const FourPartVersion& version) {
    StoreLe(info, msOffset, 4, uint32_t(version[0]) << 16 | version[1]);
    StoreLe(info, msOffset + 4, 4, uint32_t(version[2]) << 16 | version[3]);
}

bool SameKeyIgnoringCase(std::u16string_view a, std::u16string_view b) {
    // Only A–Z fold to lower case; every other character must match exactly.
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    // Comparing both ranges makes keys of different lengths unequal.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](char16_t x, char16_t y) { return lower(x) == lower(y); });
}

// The match is exact and case-sensitive, and the first child with the key wins.
VersionNode* FindChild(VersionNode& parent, std::u16string_view key) {
    for (VersionNode& child : parent.children)
        if (child.key == key) return &child;
    return nullptr;
}

// The text of a String node: up to its first NUL, whichever unit its wValueLength counted.
std::u16string StringText(const VersionNode& node) {
    std::u16string text = LoadUtf16(node.value);
    // With no NUL, find gives npos and min keeps the whole text.
    text.resize(std::min(text.find(u'\0'), text.size()));
    return text;
}

// StringFileInfo, a StringTable or VarFileInfo: text nodes that hold only children.
VersionNode GroupNode(std::u16string key) {
    return VersionNode{std::move(key), VersionNode::kVersionText, {}, {}};
}

VersionNode StringNode(std::u16string key, std::u16string_view text) {
    VersionNode node = GroupNode(std::move(key));
    AppendUtf16(text, node.value);
    // Two zero bytes form the UTF-16 NUL that ends the string.
    node.value.push_back(0);
    node.value.push_back(0);
    return node;
}

// The root of `existing` with its fixed block checked (one is added when it has none).
std::optional<VersionNode> ParseRoot(std::span<const uint8_t> existing, std::string& fault) {
    auto root = ParseVersionNode(existing, fault);
    if (!root) return std::nullopt;
    if (root->key != kRootKey) {
        fault = "the resource is not version information (its key is \"" + Utf16ToUtf8(root->key) +
                "\")";
        return std::nullopt;
    }
    // A root with an empty value gets a new default fixed block, marked binary.
    if (root->value.empty()) {
        root->type = VersionNode::kVersionBinary;
        root->value = NewFixedInfo();
    }
    if (root->value.size() != kFixedInfoBytes ||
        LoadLe(root->value, kSignature, 4) != kFixedInfoSignature) {
        fault = "the fixed file information is damaged";
        return std::nullopt;
    }
    return root;
}

struct WideField {
    std::u16string key;
    std::u16string value;
};

// `fields` in UTF-16, the last of any repeated key kept, in the order of VersionKeys() and
// unknown keys after them.
std::optional<std::vector<WideField>> PrepareFields(const std::vector<VersionField>& fields,
                                                    std::string& fault) {
    std::vector<WideField> wide;
    for (const VersionField& field : fields) {
        const auto key = Utf8ToUtf16(field.key);
        const auto value = Utf8ToUtf16(field.value);
        // A key must be non-empty, valid UTF-8 and free of NUL.
        if (!key || key->empty() || key->find(u'\0') != std::u16string::npos) {
            fault = "\"" + field.key + "\" cannot name a version field";
            return std::nullopt;
        }
        if (!value) {
            fault = "the value of " + field.key + " is not valid UTF-8 text";
            return std::nullopt;
        }
        if (value->find(u'\0') != std::u16string::npos) {
            fault = "the value of " + field.key + " holds a NUL character";
            return std::nullopt;
        }
        // Dropping any earlier field with the same key in another case keeps the last one, with
        // the last one's spelling.
        std::erase_if(wide,
                      [&](const WideField& seen) { return SameKeyIgnoringCase(seen.key, *key); });
        wide.push_back({*key, *value});
    }
    const auto rank = [](const WideField& field) {
        const auto& keys = VersionKeys();
        const std::string key = Utf16ToUtf8(field.key);
        // The lookup is case-sensitive. An unknown or differently cased key ranks at keys.size(),
        // after the known ones, and stable_sort keeps such keys in their given order.
        return std::find(keys.begin(), keys.end(), key) - keys.begin();
    };
    std::stable_sort(wide.begin(), wide.end(),
                     [&](const WideField& a, const WideField& b) { return rank(a) < rank(b); });
    return wide;
}

void ApplyToTable(VersionNode& table, const std::vector<WideField>& fields) {
    // Every String is written again in the canonical form, which also mends a wValueLength
    // that counted bytes.
    for (VersionNode& string : table.children) string = StringNode(string.key, StringText(string));
    for (const WideField& field : fields) {
        bool found = false;
        for (VersionNode& string : table.children) {
            // Every matching String is replaced, not only the first, and it takes the field's
            // spelling of the key.
            if (!SameKeyIgnoringCase(string.key, field.key)) continue;
            string = StringNode(field.key, field.value);
            found = true;
        }
        // New fields go at the end of the table, in PrepareFields order.
        if (!found) table.children.push_back(StringNode(field.key, field.value));
    }
}

// Translation lists each table's language and code page, read from its eight hex digits.
VersionNode TranslationFor(const VersionNode& stringFileInfo) {
    VersionNode translation{kTranslationKey, VersionNode::kVersionBinary, {}, {}};
    for (const VersionNode& table : stringFileInfo.children) {
        const std::string digits = Utf16ToUtf8(table.key);
        uint32_t pair = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), pair, 16);
        if (digits.size() != 8 || error != std::errc() || end != digits.data() + digits.size())
            continue;
        for (const uint32_t half : {pair >> 16, pair & 0xFFFF}) {
            translation.value.push_back(uint8_t(half));
            translation.value.push_back(uint8_t(half >> 8));
        }
    }
    return translation;
}

}  // namespace

// Takes one to four dot-separated decimal parts, each at most 65535, and leaves missing parts at
// 0: "1.2" gives 1.2.0.0. Empty text, an empty part as in "1..2", a trailing dot, a fifth part or
// any other character give none.
std::optional<FourPartVersion> ParseVersionNumber(const std::string& text) {
    FourPartVersion version{};
    size_t part = 0;
    size_t cursor = 0;
    for (;;) {
        if (part == version.size()) return std::nullopt;
        uint32_t value = 0;
        const size_t start = cursor;
        for (; cursor < text.size() && text[cursor] >= '0' && text[cursor] <= '9'; ++cursor) {
            value = value * 10 + uint32_t(text[cursor] - '0');
            // Checking after each digit keeps the value below 65535 × 10 + 9, far from overflow.
            if (value > 0xFFFF) return std::nullopt;
        }
        if (cursor == start) return std::nullopt;
        version[part++] = uint16_t(value);
        if (cursor == text.size()) return version;
        if (text[cursor++] != '.') return std::nullopt;
    }
}

std::string FormatVersionNumber(const FourPartVersion& version) {
    return std::to_string(version[0]) + "." + std::to_string(version[1]) + "." +
           std::to_string(version[2]) + "." + std::to_string(version[3]);
}

const std::vector<std::string>& VersionKeys() {
    static const std::vector<std::string> keys = {
        "Comments",     "CompanyName",    "FileDescription", "FileVersion",
        "InternalName", "LegalCopyright", "LegalTrademarks", "OriginalFilename",
        "PrivateBuild", "ProductName",    "ProductVersion",  "SpecialBuild"};
    return keys;
}

// Gives the known spelling for any ASCII case variant ("productname" gives "ProductName"), and
// none for invalid UTF-8 or an unknown key.
std::optional<std::string> CanonicalVersionKey(const std::string& key) {
    const auto wide = Utf8ToUtf16(key);
    if (!wide) return std::nullopt;
    for (const std::string& known : VersionKeys())
        if (SameKeyIgnoringCase(*wide, *Utf8ToUtf16(known))) return known;
    return std::nullopt;
}

std::string ApplyVersionFields(std::span<const uint8_t> existing,
                               const std::vector<VersionField>& fields, std::vector<uint8_t>& out) {
    std::string fault;
    const auto wideFields = PrepareFields(fields, fault);
    if (!wideFields) return fault;
    std::optional<VersionNode> root;
    // Without an existing resource, the tree starts as a bare root with the default fixed block.
    if (existing.empty()) {
        root = VersionNode{kRootKey, VersionNode::kVersionBinary, NewFixedInfo(), {}};
    } else if (root = ParseRoot(existing, fault); !root) {
        return "the version information is damaged: " + fault;
    }

    for (const WideField& field : *wideFields) {
        // A field whose value is not a version number is still written as a string; only the fixed
        // block skips it.
        const auto number = ParseVersionNumber(Utf16ToUtf8(field.value));
        if (!number) continue;
        if (SameKeyIgnoringCase(field.key, u"FileVersion"))
            StoreVersion(root->value, kFileVersionMs, *number);
        if (SameKeyIgnoringCase(field.key, u"ProductVersion"))
            StoreVersion(root->value, kProductVersionMs, *number);
    }

    VersionNode* stringFileInfo = FindChild(*root, kStringFileInfoKey);
    if (!stringFileInfo) {
        // It goes in front of the other children, and the pointer is taken after the insert, since
        // inserting can move them.
        root->children.insert(root->children.begin(), GroupNode(kStringFileInfoKey));
        stringFileInfo = &root->children.front();
    }
    // An empty StringFileInfo gets the US English table.
    if (stringFileInfo->children.empty())
        stringFileInfo->children.push_back(GroupNode(kNewTableKey));
    for (VersionNode& table : stringFileInfo->children) ApplyToTable(table, *wideFields);
    // An existing VarFileInfo is kept as it is.
    if (!FindChild(*root, kVarFileInfoKey)) {
        VersionNode varFileInfo = GroupNode(kVarFileInfoKey);
        // It is built after the tables are filled, so it lists every table StringFileInfo now
        // holds.
        varFileInfo.children.push_back(TranslationFor(*stringFileInfo));
        root->children.push_back(std::move(varFileInfo));
    }

    auto bytes = SerializeVersionNode(*root);
    // The serializer gives none when the tree would pass 64 KiB.
    if (!bytes) return "the version information would pass 64 KiB";
    out = std::move(*bytes);
    return {};
}

std::optional<VersionSummary> ReadVersionInfo(std::span<const uint8_t> resource) {
    std::string fault;
    auto root = ParseRoot(resource, fault);
    if (!root) return std::nullopt;
    VersionSummary summary;
    summary.fileVersion = LoadVersion(root->value, kFileVersionMs);
    summary.productVersion = LoadVersion(root->value, kProductVersionMs);
    const VersionNode* stringFileInfo = FindChild(*root, kStringFileInfoKey);
    if (stringFileInfo && !stringFileInfo->children.empty()) {
        for (const VersionNode& string : stringFileInfo->children.front().children)
            summary.strings.push_back({Utf16ToUtf8(string.key), Utf16ToUtf8(StringText(string))});
    }
    return summary;
}

}  // namespace vexa::pe
