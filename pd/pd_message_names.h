#pragma once
// Names of USB PD R3.2 messages as the standard spells them (with underscores): control, data and
// extended message types, and the types of Extended_Control.
#include <cstdint>
#include <string_view>

#include "pd/pd_header.h"

namespace tq {

// The name of a message type (header bits 4..0) of a class; "Reserved" for a type without one.
std::string_view PdMessageName(TPdMessageClass kind, int type);
std::string_view PdMessageName(TPdMessageType type);

}  // namespace tq
