#pragma once
// The limits the checker's texts quote. A text names a limit by a mark such as "{tSenderResponse}"
// instead of retyping its figure, and the figure comes from checker/pd_limits.h, so a text can never
// quote a limit other than the one the rule judges by.
#include <span>
#include <string>
#include <string_view>

namespace tq {

struct TLimitQuote {
    std::string_view Mark;  // "{tTransmit}"
    std::string Figure;     // "195 µs"
};

std::span<const TLimitQuote> LimitQuotes();
// The text with every limit mark replaced by its figure; other text, "{}" included, is kept.
std::string QuoteLimits(std::string_view text);

}  // namespace tq
