#include "files/text_capture.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#include "capture/capture_record.h"
#include "files/atomic_file.h"
#include "misc/shown_text.h"

namespace tq {

namespace {

constexpr const char* kLineEnd = "\r\n";

// The rest of a line after "X=", without surrounding blanks.
std::string_view NumberText(std::string_view line) {
    std::string_view number = line.size() > 2 ? line.substr(2) : std::string_view();
    while (!number.empty() && (number.front() == ' ' || number.front() == '\t')) number.remove_prefix(1);
    while (!number.empty() && (number.back() == ' ' || number.back() == '\t')) number.remove_suffix(1);
    if (number.size() > 1 && number.front() == '+' && number[1] != '-') number.remove_prefix(1);
    return number;
}

std::optional<double> ReadDecimal(std::string_view line) {
    std::string_view text = NumberText(line);
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<int32_t> ReadInteger(std::string_view line) {
    std::string_view text = NumberText(line);
    int32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// ⌊x × scale + 0.5⌋ (truncated toward zero) of the line's number; nothing when the number does not
// read or the result does not fit a 64-bit integer.
std::optional<int64_t> ReadScaledRounded(std::string_view line, double scale) {
    std::optional<double> x = ReadDecimal(line);
    if (!x) return std::nullopt;
    double scaled = std::trunc(*x * scale + 0.5);
    if (!(std::fabs(scaled) < 9.0e18)) return std::nullopt;
    return static_cast<int64_t>(scaled);
}

// Splits at CR LF, LF or a lone CR; a last line without a break is a line, a final break adds none.
template <typename Visit>
void ForEachLine(std::string_view text, Visit&& visit) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            visit(text.substr(start));
            return;
        }
        if (!visit(text.substr(start, end - start))) return;
        start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
}

}  // namespace

std::string CaptureText(const TStoredCaptureHeader& header, std::span<const uint8_t> rawData) {
    std::string text;
    text.reserve(32 + rawData.size() * 8);
    char line[48];
    text += kTextCaptureMark;
    text += kLineEnd;
    std::snprintf(line, sizeof line, "C=%d\r\nP=%d\r\n", header.CcLine, header.StartLevel);
    text += line;
    // Ticks are tenths of a microsecond and VBUS units hundredths of a volt, so the texts are
    // written from the integers and never depend on rounding.
    for (size_t pos = 0; pos < rawData.size();) {
        RawRecord record = ReadRawRecord(rawData, pos);
        if (record.Kind == RawRecordKind::Truncated) break;
        if (record.Kind == RawRecordKind::Interval) {
            std::snprintf(line, sizeof line, "T=%u.%u\r\n", record.Value / 10, record.Value % 10);
        } else {
            std::snprintf(line, sizeof line, "V=%u.%02u\r\n", record.Value / 100, record.Value % 100);
        }
        text += line;
        pos += static_cast<size_t>(record.Length);
    }
    return text;
}

bool ExportCaptureText(const TStoredCaptureHeader& header, std::span<const uint8_t> rawData,
                       const std::filesystem::path& path) {
    return WriteFileAtomically(path, CaptureText(header, rawData));
}

CaptureReadResult ParseCaptureText(std::string_view text) {
    CaptureReadResult result;
    bool first = true;
    bool marked = false;
    bool damaged = false;
    TStoredCapture& capture = result.Capture;
    std::strcpy(capture.Header.Name, "No name");
    std::vector<uint8_t>& raw = capture.RawData;
    size_t number = 0;
    std::string reason;
    std::string_view current;
    auto Damaged = [&] {
        damaged = true;  // the reader raised an error: the whole file is refused
        // A short prefix of the line is enough to find it; the line itself may be huge.
        constexpr size_t kQuoted = 32;
        reason = "line " + std::to_string(number) + ": \"" + ShownText(current, kQuoted) +
                 "\" does not hold a number";
        return false;
    };

    ForEachLine(text, [&](std::string_view line) {
        ++number;
        current = line;
        if (first) {
            first = false;
            marked = line == kTextCaptureMark;
            return marked;
        }
        if (line.empty()) return true;
        switch (line.front()) {
            case 'T': {
                std::optional<int64_t> ticks = ReadScaledRounded(line, 10);
                if (!ticks) return Damaged();
                AppendIntervalRecord(raw, static_cast<uint32_t>(*ticks));
                break;
            }
            case 'V': {
                std::optional<int64_t> units = ReadScaledRounded(line, 100);
                if (!units) return Damaged();
                AppendVbusRecord(raw, static_cast<uint32_t>(*units));
                break;
            }
            case 'C': {
                std::optional<int32_t> ccLine = ReadInteger(line);
                if (!ccLine) return Damaged();
                capture.Header.CcLine = *ccLine;
                return true;
            }
            case 'P': {
                std::optional<int32_t> level = ReadInteger(line);
                if (!level) return Damaged();
                capture.Header.StartLevel = *level != 0 ? 1 : 0;
                return true;
            }
            default:
                return true;
        }
        return raw.size() <= static_cast<size_t>(kTextCaptureStopAfter);
    });

    if (!marked) return {CaptureReadStatus::NotValid, {}, false, {}, {}};
    if (damaged) return {CaptureReadStatus::ReadError, {}, false, {}, reason};
    capture.Header.RawLength = static_cast<int32_t>(raw.size());
    result.Status = CaptureReadStatus::Ok;
    return result;
}

}  // namespace tq
