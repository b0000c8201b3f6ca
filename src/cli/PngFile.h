// Pictures out of vintrel-cli as PNG files (thumbnails, previews), for people and scripts to look at.
#pragma once
#include <string>

class CPicture;

// Writes the picture opaque (its transparency byte is not a PNG alpha). False when it cannot be written.
bool WritePicturePng(const CPicture& picture, const std::string& path);
