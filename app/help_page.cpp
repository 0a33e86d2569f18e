#include "app/help_page.h"

#include "link/connection_status.h"

namespace tq {
namespace {

// A menu caption as it reads in a sentence: no accelerator marks, no trailing dots.
std::string CaptionInText(std::string caption) {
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
