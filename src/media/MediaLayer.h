// Wires the FFmpeg media layer into the core: the AVI reader factory behind CDvSource and the frame
// codec behind DecodeDvFrame, EncodeDvFrame and ConvertAviToDv. Front ends call it once at start.
#pragma once

void InstallMediaLayer();
