#include "app/StringTable.h"

const StringEntry STRING_TABLE[] = {
    {57344, "Vintrel"},
    {10015, "Memory card access error!"},
    {11015, "Ошибка доступа к карте памяти!"},
    {10016, "Memory card write error!\nPlease ensure that memory card is not write-protected."},
};
const std::size_t STRING_TABLE_SIZE = sizeof(STRING_TABLE) / sizeof(STRING_TABLE[0]);
