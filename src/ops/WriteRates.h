// The write rate last measured on cards of each size (cards of one size are mostly one model), kept
// in the user's cache folder, so that a plan can say how long its writing will take.
#pragma once
#include <cstdint>
#include <string>

#include "ops/DescriptionPlan.h"

class IFiles;

// The rate for cards of sectors sectors; a typical card's when none was measured.
WriteRate LoadWriteRate(IFiles& files, const std::string& cacheFolder, std::uint64_t sectors);
// Remembers a rate measured over bytes written in seconds; too little writing to tell is ignored.
void SaveWriteRate(IFiles& files, const std::string& cacheFolder, std::uint64_t sectors, std::uint64_t bytes,
                   double seconds);
