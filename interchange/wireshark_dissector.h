#pragma once
// The Wireshark dissector of the program's pcapng packets, written in Lua from the PD field tables
// when the program is built: every table field becomes the display-filter field "usbpd.<id>" with
// its bits, its value names and its unit, so that the dissector reads a message exactly as the
// program's full decode does. It registers itself for LINKTYPE_USER0 (wtap_encap table).
#include <string>

namespace tq {

// The whole script (tq740-usbpd.lua).
std::string WiresharkDissectorLua();

}  // namespace tq
