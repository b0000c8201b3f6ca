/*
 * Builds the text table from an included list; the compiler counts its entries.
 */
#include "app/StringTable.h"

const StringEntry STRING_TABLE[] = {
#include "../../resources/strings/StringTable.inc"
};
const std::size_t STRING_TABLE_SIZE = sizeof(STRING_TABLE) / sizeof(STRING_TABLE[0]);
