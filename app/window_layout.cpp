/*
 * Keeps the main window's layout in its own section of the settings file, each value stored as
 * comma-separated integers. ReadWindowLayout parses each key and skips any value it cannot take,
 * so the layout's defaults stay. WriteWindowLayout puts the values back into the same section.
 * LoadWindowLayout and SaveWindowLayout wrap these with reading the settings file and replacing it
 * atomically.
 */
#include "app/window_layout.h"

#include "files/atomic_file.h"
#include "files/profile_file.h"

namespace tq {

namespace {

constexpr const char* kNormalKey = "Normal";
constexpr const char* kMaximisedKey = "Maximised";
// Nothing the window could be made of is wider or taller.
constexpr int kLargestSize = 100000;

// "a,b,c" as numbers; nothing when one is not a number or out of range.
std::optional<std::vector<int>> Numbers(std::string_view text) {
    // Example: "10,20" parses "10", drops the prefix "10,", then parses "20" with npos as the end
    // and returns {10, 20}. Any number beyond ±kLargestSize rejects the whole value.
    std::vector<int> numbers;
    while (true) {
        const size_t comma = text.find(',');
        const std::optional<int32_t> n = ParseProfileInteger(text.substr(0, comma));
        if (!n || *n < -kLargestSize || *n > kLargestSize) return std::nullopt;
        numbers.push_back(*n);
        if (comma == std::string_view::npos) return numbers;
        text.remove_prefix(comma + 1);
    }
}

std::string Joined(const std::vector<int>& numbers) {
    std::string text;
    // The separator goes only between items: {1, 2, 3} gives "1,2,3" and an empty list gives "".
    for (size_t i = 0; i < numbers.size(); ++i) text += (i ? "," : "") + std::to_string(numbers[i]);
    return text;
}

std::optional<std::vector<int>> Value(const IniFile& file, const std::string& key) {
    const std::optional<std::string> text = file.Read(kWindowLayoutSection, key);
    return text ? Numbers(*text) : std::nullopt;
}

}  // namespace

WindowLayout ReadWindowLayout(const IniFile& file, const std::vector<std::string>& sizeNames) {
    WindowLayout layout;
    // A rectangle is taken only with exactly four numbers and a positive width and height;
    // otherwise Normal stays empty.
    if (const auto r = Value(file, kNormalKey); r && r->size() == 4 && (*r)[2] > 0 && (*r)[3] > 0)
        layout.Normal = WindowLayout::Rect{(*r)[0], (*r)[1], (*r)[2], (*r)[3]};
    // Any nonzero single number reads as maximised.
    if (const auto m = Value(file, kMaximisedKey); m && m->size() == 1) layout.Maximised = (*m)[0] != 0;
    for (const std::string& name : sizeNames) {
        const auto sizes = Value(file, name);
        bool usable = sizes.has_value();
        // One negative size discards the control's whole list; a missing or unparsable key stays
        // unusable.
        for (int size : sizes.value_or(std::vector<int>{})) usable = usable && size >= 0;
        if (usable) layout.Sizes[name] = *sizes;
    }
    return layout;
}

void WriteWindowLayout(IniFile& file, const WindowLayout& layout) {
    if (layout.Normal) {
        const WindowLayout::Rect& r = *layout.Normal;
        file.Write(kWindowLayoutSection, kNormalKey, Joined({r.X, r.Y, r.Width, r.Height}));
    }
    // Maximised is always written, but Normal only when set, so an earlier Normal key then stays
    // in the file.
    file.Write(kWindowLayoutSection, kMaximisedKey, layout.Maximised ? "1" : "0");
    for (const auto& [name, sizes] : layout.Sizes) file.Write(kWindowLayoutSection, name, Joined(sizes));
}

WindowLayout LoadWindowLayout(const std::filesystem::path& settingsFile,
                              const std::vector<std::string>& sizeNames) {
    // Read with the settings' own bounds: a file that is a folder or far too large reads as empty.
    return ReadWindowLayout(ReadProfileFile(settingsFile).File, sizeNames);
}

bool SaveWindowLayout(const std::filesystem::path& settingsFile, const WindowLayout& layout) {
    ProfileFileRead read = ReadProfileFile(settingsFile);
    // Nothing is written when the file cannot be read, because writing would replace its other
    // settings with only this section.
    if (!read.Readable) return false;  // not to lose what it holds
    WriteWindowLayout(read.File, layout);
    return WriteFileAtomically(settingsFile, read.File.Text());
}

}  // namespace tq
