#include "pd/tree_fields.h"

namespace tq {

uint32_t FieldValue(const TFieldLine& field, uint32_t word) {
    const int width = field.HighBit - field.LowBit + 1;
    const uint32_t mask = width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1;
    return (word >> field.LowBit) & mask;
}

std::string FieldLineText(const TFieldLine&, uint32_t) {
    return {};
}
void AddFieldLines(TTreeNode&, TFieldTable, uint32_t) {}
std::string PictureText(int64_t, int, std::string_view) {
    return {};
}
std::string HexText(uint32_t, int) {
    return {};
}

TFieldTable MessageHeaderFields() {
    return {};
}
TFieldTable FixedPdoFields() {
    return {};
}
TFieldTable ApdoFields() {
    return {};
}
TFieldTable PpsRequestFields() {
    return {};
}
TFieldTable FixedRequestFields() {
    return {};
}
TFieldTable StructuredVdmHeaderFields() {
    return {};
}
TFieldTable UnstructuredVdmHeaderFields() {
    return {};
}
TFieldTable IdHeaderVdoFields() {
    return {};
}
TFieldTable CertStatVdoFields() {
    return {};
}
TFieldTable ProductVdoFields() {
    return {};
}
TFieldTable CableVdoFields() {
    return {};
}

}  // namespace tq
