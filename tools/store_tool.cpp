// tq740-store: the build's packing steps.
//   tq740-store append EXE SIMPLIFIED.txt TRADITIONAL.txt ENGLISH.txt [MAIN.hex MINI.hex]
//       appends the store to the program (unless it already ends in one): the three text tables (UTF-8 files,
//       stored in GBK, Big5 and ASCII) and, when named, the two firmware images; without them entries 3 and 4
//       are empty.
//   tq740-store demo OUT      writes the demonstration store (entries 3 and 4 for the virtual instrument)
//   tq740-store titles        prints the scrambled product titles as C++ source
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/language.h"
#include "misc/appended_store.h"
#include "misc/lzhuf_pack.h"
#include "sim/demo_firmware.h"

namespace {

std::optional<std::string> ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<uint8_t> Pack(const std::string& bytes) {
    return tq::LzhufPack(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// The table in its language's code page; nothing when a character has no place there.
std::optional<std::string> TableInCodePage(const std::string& utf8, int language, const std::string& path) {
    std::string stored = tq::Utf8ToLanguage(utf8, language);
    if (tq::LanguageToUtf8(stored, language) != utf8) {
        std::fprintf(stderr, "tq740-store: %s holds characters its code page lacks\n", path.c_str());
        return std::nullopt;
    }
    return stored;
}

int Append(const std::vector<std::string>& args) {
    if (args.size() != 4 && args.size() != 6) {
        std::fprintf(stderr,
                     "usage: tq740-store append EXE SIMPLIFIED TRADITIONAL ENGLISH [MAIN.hex MINI.hex]\n");
        return 2;
    }
    std::vector<std::vector<uint8_t>> entries;
    for (int language = 0; language < 3; ++language) {
        const std::string& path = args[1 + language];
        std::optional<std::string> text = ReadText(path);
        if (!text) {
            std::fprintf(stderr, "tq740-store: cannot read %s\n", path.c_str());
            return 1;
        }
        std::optional<std::string> stored = TableInCodePage(*text, language, path);
        if (!stored) return 1;
        entries.push_back(Pack(*stored));
    }
    for (size_t i = 4; i < 6; ++i) {
        if (args.size() <= i) {
            entries.emplace_back();
            continue;
        }
        std::optional<std::string> hex = ReadText(args[i]);
        if (!hex || hex->empty() || (*hex)[0] != ':') {
            std::fprintf(stderr, "tq740-store: %s is not an Intel HEX file\n", args[i].c_str());
            return 1;
        }
        entries.push_back(Pack(*hex));
    }
    std::fstream exe(args[0], std::ios::binary | std::ios::in | std::ios::out | std::ios::ate);
    if (!exe) {
        std::fprintf(stderr, "tq740-store: cannot open %s\n", args[0].c_str());
        return 1;
    }
    const uint64_t size = static_cast<uint64_t>(exe.tellp());
    // A program that already ends in a store (its tail reads "T740") keeps it: installing a program
    // that was not stripped must not stack a second one.
    if (size >= 4) {
        char tail[4] = {};
        exe.seekg(static_cast<std::streamoff>(size - 4));
        if (exe.read(tail, 4) && std::string(tail, 4) == "T740") return 0;
        exe.clear();
        exe.seekp(0, std::ios::end);
    }
    std::vector<uint8_t> store = tq::BuildStore(entries, size);
    exe.write(reinterpret_cast<const char*>(store.data()), static_cast<std::streamsize>(store.size()));
    if (!exe.flush()) {
        std::fprintf(stderr, "tq740-store: cannot write %s\n", args[0].c_str());
        return 1;
    }
    return 0;
}

int Demo(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: tq740-store demo OUT\n");
        return 2;
    }
    std::vector<uint8_t> store = tq::sim::DemonstrationStore();
    const std::string temporary = args[0] + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(store.data()), static_cast<std::streamsize>(store.size()));
        if (!out.flush()) {
            std::fprintf(stderr, "tq740-store: cannot write %s\n", temporary.c_str());
            return 1;
        }
    }
    return std::rename(temporary.c_str(), args[0].c_str()) == 0 ? 0 : 1;
}

// The product titles of the three languages and the sizes they are stored in.
int Titles() {
    struct Title {
        const char* Utf8;
        size_t Bytes;
    };
    const Title titles[] = {{"TQ-740 USB Type-C/PD 协议分析仪 ", 98},
                            {"TQ-740 USB Type-C/PD 協議分析儀 ", 95},
                            {"TQ-740 USB Type-C/PD Protocol Analyzer ", 93}};
    std::printf("// The scrambled product titles, made by \"tq740-store titles\"; do not edit.\n");
    std::printf("#include \"app/language.h\"\n\n#include <array>\n\nnamespace tq {\n\nnamespace {\n\n");
    for (int language = 0; language < 3; ++language) {
        std::vector<uint8_t> bytes =
            tq::ScrambleText(tq::Utf8ToLanguage(titles[language].Utf8, language), titles[language].Bytes);
        std::printf("constexpr std::array<uint8_t, %zu> kTitle%d = {", bytes.size(), language);
        for (size_t i = 0; i < bytes.size(); ++i) std::printf("%s0x%02X,", i % 12 ? " " : "\n    ", bytes[i]);
        std::printf("\n};\n\n");
    }
    std::printf("}  // namespace\n\n");
    std::printf(
        "std::span<const uint8_t> TitleText(int language) {\n"
        "    switch (language) {\n"
        "        case 0: return kTitle0;\n"
        "        case 1: return kTitle1;\n"
        "        case 2: return kTitle2;\n"
        "        default: return {};\n"
        "    }\n"
        "}\n\n}  // namespace tq\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    const std::vector<std::string> args(argv + std::min(argc, 2), argv + argc);
    if (command == "append") return Append(args);
    if (command == "demo") return Demo(args);
    if (command == "titles") return Titles();
    std::fprintf(stderr, "usage: tq740-store append|demo|titles ...\n");
    return 2;
}
