/*
 * Turns the kept state into name=value lines and back, and reads or writes those lines as a file.
 * KeptStateText writes the firmware date and checksum, the screen setup, the six calibration words
 * and the end time. When the picture has pixels, it also writes the picture's size and its
 * run-coded pixels. ReadKeptStateText goes line by line and takes only names whose values parse
 * and fit, so a damaged file changes just the fields it gets right. The boot picture is taken
 * after all lines are read, and only when its size line and its pixel runs agree.
 */
#include "sim/kept_state_file.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "files/atomic_file.h"

namespace tq::sim {

namespace {

// The numbers of a value, in the given base; empty when one is not a number.
std::vector<uint32_t> Numbers(std::string_view value, int base = 10) {
    std::vector<uint32_t> numbers;
    size_t at = 0;
    // Spaces between numbers are skipped. Any other character after a number, a minus sign or a 0x
    // prefix makes the whole value refused: "12 34" gives {12, 34}, while "12,34" and a value of
    // only spaces give an empty result.
    while (at < value.size()) {
        while (at < value.size() && value[at] == ' ') ++at;
        if (at == value.size()) break;
        uint32_t n = 0;
        const auto [end, error] = std::from_chars(value.data() + at, value.data() + value.size(), n, base);
        // A number beyond 32 bits gives result_out_of_range and is refused like any other error.
        if (error != std::errc{} || (end != value.data() + value.size() && *end != ' ')) return {};
        numbers.push_back(n);
        at = static_cast<size_t>(end - value.data());
    }
    return numbers;
}

// The picture's pixels as runs "count*rrrr" (count decimal, pixel hexadecimal).
std::string PixelRuns(const std::vector<uint16_t>& pixels) {
    std::ostringstream out;
    // Equal neighbours become one run, so {5, 5, 5, 0xF800} is written as 3*5 1*f800.
    for (size_t i = 0; i < pixels.size();) {
        size_t n = 1;
        while (i + n < pixels.size() && pixels[i + n] == pixels[i]) ++n;
        out << (i ? " " : "") << n << '*' << std::hex << pixels[i] << std::dec;
        i += n;
    }
    return out.str();
}

// Rebuilds exactly count pixels from runs in the form PixelRuns writes. It returns false for a run
// without '*', a count or pixel that is not one number, a pixel above 16 bits, runs that would
// pass count, or runs that end short of it.
bool ReadPixelRuns(std::string_view value, size_t count, std::vector<uint16_t>& pixels) {
    pixels.clear();
    std::istringstream in{std::string(value)};
    std::string run;
    while (in >> run) {
        const size_t star = run.find('*');
        if (star == std::string::npos) return false;
        const std::vector<uint32_t> n = Numbers(std::string_view(run).substr(0, star));
        const std::vector<uint32_t> pixel = Numbers(std::string_view(run).substr(star + 1), 16);
        // count - pixels.size() is the room still left, so a run that would overshoot is refused
        // before any of its pixels are inserted.
        if (n.size() != 1 || pixel.size() != 1 || pixel[0] > 0xFFFF || n[0] > count - pixels.size())
            return false;
        pixels.insert(pixels.end(), n[0], static_cast<uint16_t>(pixel[0]));
    }
    return pixels.size() == count;
}

}  // namespace

std::string KeptStateText(const KeptState& state) {
    std::ostringstream out;
    const InstrumentIdentity& id = state.Identity;
    out << "FirmwareDate=" << id.FirmwareDate << "\n";
    // The checksum is written in hexadecimal without a prefix, which is the form Numbers reads in
    // base 16.
    out << "FirmwareChecksum=" << std::hex << id.FirmwareChecksum << std::dec << "\n";
    // int{} makes the two bytes print as numbers rather than as characters.
    out << "ScreenSetup=" << int{state.ScreenSetup[0]} << ' ' << int{state.ScreenSetup[1]} << "\n";
    out << "Calibration=";
    for (size_t i = 0; i < state.Calibration.size(); ++i)
        out << (i ? " " : "") << static_cast<uint32_t>(state.Calibration[i]);
    out << "\nEndTime=" << state.EndTimeMs << "\n";
    // A state without pixels writes no picture lines, so reading the text back leaves the reader's
    // picture as it was.
    if (!state.Picture.Pixels.empty()) {
        out << "BootPicture=" << state.Picture.Width << ' ' << state.Picture.Height << "\n";
        out << "BootPicturePixels=" << PixelRuns(state.Picture.Pixels) << "\n";
    }
    return out.str();
}

void ReadKeptStateText(std::string_view text, KeptState& state) {
    std::vector<uint32_t> pictureSize;
    std::string_view pixelRuns;
    while (!text.empty()) {
        // min turns npos into the text's end, so a last line without a newline still counts.
        const size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        // end + 1 skips the newline; on the last line it is capped at the size, so the view ends
        // empty and the loop stops.
        text.remove_prefix(std::min(end + 1, text.size()));
        // The file is read in binary, so CRLF lines keep their carriage return until it is
        // stripped here.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const size_t equals = line.find('=');
        // Lines without '=' are skipped. A name that appears again with a valid value overwrites
        // what the earlier line set.
        if (equals == std::string_view::npos) continue;
        const std::string_view name = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);
        const std::vector<uint32_t> n = Numbers(value, name == "FirmwareChecksum" ? 16 : 10);
        if (name == "FirmwareDate" && n.size() == 1) {
            state.Identity.FirmwareDate = n[0];
        } else if (name == "FirmwareChecksum" && n.size() == 1) {
            state.Identity.FirmwareChecksum = n[0];
        } else if (name == "ScreenSetup" && n.size() == 2 && n[0] <= 0xFF && n[1] <= 0xFF) {
            state.ScreenSetup = {static_cast<uint8_t>(n[0]), static_cast<uint8_t>(n[1])};
        } else if (name == "Calibration" && n.size() == state.Calibration.size()) {
            for (size_t i = 0; i < n.size(); ++i) state.Calibration[i] = static_cast<int32_t>(n[i]);
        } else if (name == "EndTime" && n.size() == 1) {
            state.EndTimeMs = n[0];
        } else if (name == "BootPicture" && n.size() == 2 && n[0] <= 240 && n[1] <= 400) {
            pictureSize = n;
        } else if (name == "BootPicturePixels") {
            // The view still points into the caller's text, which outlives the loop.
            pixelRuns = value;
        }
    }
    std::vector<uint16_t> pixels;
    // Both picture lines must be present and agree: a 240 by 400 size needs runs covering exactly
    // 96000 pixels, or the earlier picture stays.
    if (pictureSize.size() == 2 && ReadPixelRuns(pixelRuns, size_t{pictureSize[0]} * pictureSize[1], pixels))
        state.Picture = {pictureSize[0], pictureSize[1], std::move(pixels)};
}

bool LoadKeptState(const std::filesystem::path& path, KeptState& state) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only a hard read error counts as failure here.
    if (in.bad()) return false;
    ReadKeptStateText(text, state);
    // Returns true even when no line was understood; every field then keeps its value.
    return true;
}

bool SaveKeptState(const std::filesystem::path& path, const KeptState& state) {
    // Returns what WriteFileAtomically reports for the whole text.
    return WriteFileAtomically(path, KeptStateText(state));
}

}  // namespace tq::sim
