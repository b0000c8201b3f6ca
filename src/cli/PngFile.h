// Pictures out of vintrel-cli as PNG files (thumbnails, previews), for people and scripts to look at.
#pragma once
#include <string>

class CPicture;
class IFiles;

// Writes the picture opaque (its transparency byte is not a PNG alpha). False when it cannot be written.
bool WritePicturePng(IFiles& files, const CPicture& picture, const std::string& path);
// Writes the picture with its transparency t stored as PNG alpha 255 - t. False when it cannot be written.
bool WritePictureAlphaPng(IFiles& files, const CPicture& picture, const std::string& path);
