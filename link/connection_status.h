#pragma once
// The texts and colours of the connection status panel for the three states of the instrument
// link.
#include <cstdint>
#include <string>

#include "misc/text.h"

namespace tq {

enum class ConnectionState { NotConnected, Connected, InUse };

// The panel text for the state in the given language.
std::string ConnectionStatusText(ConnectionState state, int language = CurrentLanguage);
// The font colour set when the state changes, 0x00BBGGRR: green when connected, else red.
int32_t ConnectionStatusColour(ConnectionState state);

}  // namespace tq
