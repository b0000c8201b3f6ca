/*
 * Holds the one importer the process shares, null until installed.
 */
#include "video/IVideoImporter.h"

namespace {
IVideoImporter* g_Importer = nullptr;
}

void SetVideoImporter(IVideoImporter* importer) { g_Importer = importer; }
IVideoImporter* GetVideoImporter() { return g_Importer; }
