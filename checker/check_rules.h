#pragma once
// The checker's rules, one entry each, like a dissector's expert-info declarations: the id a finding
// carries (the "rule" of the command line's JSON), the worst severity it reports, the texts it gives
// (three languages each, in checker/check_texts.cpp) and the part of the standard it enforces. The
// limits a text quotes come from checker/pd_limits.h (see checker/limit_quotes.h).
#include <span>
#include <string_view>

#include "checker/check_report.h"
#include "checker/check_texts.h"

namespace tq {

struct TCheckRule {
    std::string_view Id;
    TCheckSeverity Worst;  // the most severe finding the rule gives
    std::span<const TCheckText> Texts;
    std::string_view Citation;
};

std::span<const TCheckRule> CheckRules();
// The rule with this id, or null.
const TCheckRule* FindCheckRule(std::string_view id);
// The rule that gives this finding text; every text a finding starts with belongs to exactly one.
const TCheckRule& RuleOfText(TCheckText text);

}  // namespace tq
