#pragma once
// The checker's rules, one entry each: the id a finding carries (the "rule" of the command line's
// JSON), the worst severity it reports and the part of the standard it enforces.
#include <span>
#include <string_view>

#include "checker/check_report.h"

namespace tq {

struct TCheckRule {
    std::string_view Id;
    TCheckSeverity Worst;  // the most severe finding the rule gives
    std::string_view Citation;
};

std::span<const TCheckRule> CheckRules();
// The rule with this id, or null.
const TCheckRule* FindCheckRule(std::string_view id);

}  // namespace tq
