// Writes the Wireshark dissector of the program's pcapng packets (tq740-usbpd.lua) from the PD field
// tables: tq740-dissector OUT.lua
#include <cstdio>
#include <fstream>
#include <string>

#include "interchange/wireshark_dissector.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tq740-dissector OUT.lua\n");
        return 2;
    }
    const std::string script = tq::WiresharkDissectorLua();
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(script.data(), static_cast<std::streamsize>(script.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "tq740-dissector: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
