// Wires the FFmpeg media layer into the core: the AVI reader factory behind CDvSource, the frame codec
// behind DecodeDvFrame, EncodeDvFrame and ConvertAviToDv, and the importer of other video files.
// Front ends call it once at start.
#pragma once

void InstallMediaLayer();
