// Writes the 2.4 MHz interposer recording of captures/ (a laptop and an HDMI adapter in DisplayPort
// alternate mode) from the program's own BMC encoder: tq740-interposer-recording OUT.sr
#include <cstdio>

#include "tests/support/interposer_session.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: tq740-interposer-recording OUT.sr\n", stderr);
        return 2;
    }
    if (!tq::testing::WriteInterposerRecording(argv[1])) {
        std::fprintf(stderr, "tq740-interposer-recording: %s: cannot be written\n", argv[1]);
        return 1;
    }
    return 0;
}
