#pragma once
// check FILE [--json]: the protocol checker's verdict and findings; exit 0 without an error, 1 with
// errors, 2 when the file cannot be read (or the line is wrong).
#include <string>
#include <vector>

namespace tq::cli {

int RunCheck(const std::vector<std::string>& args);

}  // namespace tq::cli
