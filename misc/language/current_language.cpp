// The program's language, the one object compiled once for each language (TQ740_LANGUAGE).
#include "misc/text.h"

#ifndef TQ740_LANGUAGE
#error "TQ740_LANGUAGE names the program's language: 0, 1 or 2"
#endif

namespace tq {

const int CurrentLanguage = TQ740_LANGUAGE;

}  // namespace tq
