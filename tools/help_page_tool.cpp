// Writes the help page of a language from the page's template and that language's text table:
//   tq740-help-page TEMPLATE TABLE LANGUAGE OUT
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "app/help_page.h"

namespace {

std::string ReadAll(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: tq740-help-page TEMPLATE TABLE LANGUAGE OUT\n");
        return 2;
    }
    const int language = std::atoi(argv[3]);
    std::string problem;
    const std::optional<std::string> page =
        tq::FillHelpPage(ReadAll(argv[1]), tq::TextTable::FromUtf8(ReadAll(argv[2])), language, &problem);
    if (!page) {
        std::fprintf(stderr, "tq740-help-page: %s has no caption for {{%s}}\n", argv[2], problem.c_str());
        return 1;
    }
    std::ofstream out(argv[4], std::ios::binary);
    out << *page;
    return out.good() ? 0 : 1;
}
