#pragma once
// Decoded messages as JSON, and messages and VBUS samples as CSV (RFC 4180: comma-separated, fields quoted
// where they hold a comma, a quote or a line break, lines ended by CRLF, UTF-8, a header row first).
#include <string>
#include <string_view>

namespace tq {

struct TCaptureRecord;

// One row per message: index, start and end tick, time in ms, SOP, source, type, description,
// header and objects in hex, VBUS in volts (empty where the capture has no sample).
std::string MessagesCsv(const TCaptureRecord& record);

// One object per message, one per line, in a JSON array (what tq740-cli decode --json prints).
std::string MessagesJson(const TCaptureRecord& record);

// JSON string of UTF-8 text: quotes, backslashes and control characters escaped; a byte that is not
// part of a valid UTF-8 sequence becomes U+FFFD, so the output always parses.
std::string JsonString(std::string_view text);

// One row per VBUS sample: its time in ms and the value in mV.
std::string VbusCsv(const TCaptureRecord& record);

// A CSV field, quoted when it must be.
std::string CsvField(std::string_view text);

}  // namespace tq
