/*
 * Picks the status panel's text from three language variants via PickText, and its colour, by
 * connection state.
 */
#include "link/connection_status.h"

namespace tq {

std::string ConnectionStatusText(ConnectionState state, int language) {
    switch (state) {
        case ConnectionState::Connected:
            return PickText("TQ-740已连接", "TQ-740已連接", "TQ-740 Online", language);
        case ConnectionState::InUse:
            return PickText("TQ-740被占用", "儀器已被佔用", "Device already in using", language);
        case ConnectionState::NotConnected:
            // NotConnected falls through to the return after the switch, which also covers any
            // value outside the enum.
            break;
    }
    return PickText("TQ-740未连接", "TQ-740未連接", "TQ-740 Offline", language);
}

int32_t ConnectionStatusColour(ConnectionState state) {
    // In 0x00BBGGRR, 0x008000 is green and 0x0000FF is red; both InUse and NotConnected get red.
    return state == ConnectionState::Connected ? 0x008000 : 0x0000FF;
}

}  // namespace tq
