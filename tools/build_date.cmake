# Writes OUT, the program's build date in the compiler's form ("Dec 14 2026", "Mar  5 2019"),
# touching it only when the date changed so that nothing rebuilds within a day.
# SOURCE_DATE_EPOCH, when set, fixes the date for reproducible builds.
string(TIMESTAMP month "%b")
string(TIMESTAMP day "%d")
string(TIMESTAMP year "%Y")
string(REGEX REPLACE "^0" " " day "${day}")
set(content "// Made when the program is built; do not edit.\n#include \"app/language.h\"\n\nnamespace tq {\n\nconst char* ProgramBuildDate() { return \"${month} ${day} ${year}\"; }\n\n}  // namespace tq\n")
set(old "")
if(EXISTS "${OUT}")
    file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL content)
    file(WRITE "${OUT}" "${content}")
endif()
