#pragma once
// The help page of a language: a template whose captions are named, not written, so that each
// language's page quotes the captions its windows show.
#include <optional>
#include <string>
#include <string_view>

#include "app/language.h"

namespace tq {

// template with each "{{key}}" replaced by that key's caption in table (without its "&" accelerator
// marks and its trailing "..." or "…"), and "{{status.online}}" / "{{status.offline}}" by the status
// panel's texts in the language. Nothing, with the key in problem, when a key has no caption.
std::optional<std::string> FillHelpPage(std::string_view pageTemplate, const TextTable& table, int language,
                                        std::string* problem = nullptr);

}  // namespace tq
