#include "app/help_page.h"

#include "link/connection_status.h"

namespace tq {
namespace {

// A menu caption as it reads in a sentence: no accelerator marks, no trailing dots. A Chinese caption
// carries its accelerator after the text ("菜单&M"): the mark and its letter both go.
std::string CaptionInText(std::string caption) {
    const size_t mark = caption.rfind('&');
    const bool trailingKey = mark != std::string::npos && mark > 0 && mark + 2 == caption.size() &&
                             static_cast<unsigned char>(caption[mark - 1]) >= 0x80;
    if (trailingKey) caption.resize(mark);
    // "滚动(&R)": the bracketed key goes with its brackets.
    if (const size_t open = caption.find("(&");
        open != std::string::npos && open + 3 < caption.size() && caption[open + 3] == ')') {
        caption.erase(open, 4);
    }
    std::erase(caption, '&');
    for (std::string_view dots : {std::string_view("..."), std::string_view("\u2026")}) {
        if (caption.ends_with(dots)) caption.resize(caption.size() - dots.size());
    }
    return caption;
}

std::string CaptionOf(std::string_view key, const TextTable& table, int language) {
    if (key == "status.online") return ConnectionStatusText(ConnectionState::Connected, language);
    if (key == "status.offline") return ConnectionStatusText(ConnectionState::NotConnected, language);
    return CaptionInText(table.Value(key));
}

}  // namespace

std::optional<std::string> FillHelpPage(std::string_view pageTemplate, const TextTable& table, int language,
                                        std::string* problem) {
    std::string page;
    size_t from = 0;
    for (size_t open; (open = pageTemplate.find("{{", from)) != std::string_view::npos;) {
        const size_t close = pageTemplate.find("}}", open);
        if (close == std::string_view::npos) break;
        const std::string_view key = pageTemplate.substr(open + 2, close - open - 2);
        const std::string caption = CaptionOf(key, table, language);
        if (caption.empty()) {
            if (problem) *problem = std::string(key);
            return std::nullopt;
        }
        page.append(pageTemplate.substr(from, open - from)).append(caption);
        from = close + 2;
    }
    page.append(pageTemplate.substr(from));
    return page;
}

}  // namespace tq
