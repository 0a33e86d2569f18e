#pragma once
// The named looks of the program's windows ("选择皮肤"), by index: the index is what the settings
// file keeps.
#include <array>

namespace tq {

inline constexpr std::array<const char*, 23> kLookNames = {
    "Air",
    "Air_Remix",
    "Amazing",
    "Android",
    "Charm",
    "FineVector",
    "HUD",
    "iOS",
    "Laconic",
    "Office2013_Blue",
    "Office2013_Green",
    "Office2013_Orange",
    "Office2013_Purple",
    "Office2016_Blue",
    "Office2016_Green",
    "Office2016_Orange",
    "Office2016_Purple",
    "Optima",
    "Orion",
    "SLMedia",
    "SnowLeopard",
    "Ubuntu",
    "Win8",
};
inline constexpr int kLookCount = static_cast<int>(kLookNames.size());
inline constexpr int kDefaultLook = 21;  // "Ubuntu"

}  // namespace tq
