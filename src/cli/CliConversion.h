// How vintrel-cli answers the conversion offers of opening a clip (a type-2 AVI, a video file that
// is not DV): --convert OUT.dv says Yes and names the file, its absence says No.
#pragma once
#include <string>

struct CliContext;
class CliHost;

void PresetConversion(CliContext& context, CliHost& host, const std::string& convert);
// After a clip did not open: when it was a video file offered for conversion, says how to convert it.
void TellHowToConvert(const CliContext& context, const std::string& file);
// An empty source has nothing to convert: says so when file is empty and returns true.
bool RefuseEmptySource(const std::string& file);
// write-clip converts for the card only: a clip that cannot fit there is not converted.
void DeclineConversionWithoutRoom(CliContext& context);
