#!/usr/bin/env python3
"""Makes resources/binary/130.bin: the black 625/50 DV frame that formatting writes to every card.

FFmpeg's dvvideo encoder leaves the audio source pack out, so the frame goes through its "dv" muxer
with a silent 48 kHz stereo track, which writes the packs the DV frame test looks for. The card's
blank frame carries the arbitrary bits of every DIF block identifier set and audio samples of 0xFF,
so those are set afterwards; neither changes how a player reads the frame.

Usage: tools/make_blank_frame.py [OUTPUT]   (default: resources/binary/130.bin beside this folder)
"""
import pathlib
import subprocess
import sys
import tempfile

FRAME_SIZE = 144000
DIF_BLOCK = 80
AUDIO_SECTION = 3


def encode_black_frames(folder):
    output = pathlib.Path(folder) / "blank.dv"
    subprocess.run(
        ["ffmpeg", "-v", "error", "-y",
         "-f", "lavfi", "-i", "color=c=black:s=720x576:r=25",
         "-f", "lavfi", "-i", "anullsrc=r=48000:cl=stereo",
         # The muxer only emits a frame once it holds a whole frame of audio, so ask for several.
         "-t", "0.2", "-c:v", "dvvideo", "-pix_fmt", "yuv420p", "-c:a", "pcm_s16le",
         "-fflags", "+bitexact", "-f", "dv", str(output)],
        check=True)
    return output.read_bytes()


def finish_frame(frame):
    frame = bytearray(frame)
    for block in range(0, FRAME_SIZE, DIF_BLOCK):
        frame[block] |= 0x0F
        if frame[block] >> 5 == AUDIO_SECTION:
            # 3-byte identifier and 5-byte AAUX pack, then 72 sample bytes.
            frame[block + 8:block + DIF_BLOCK] = b"\xff" * (DIF_BLOCK - 8)
    return bytes(frame)


def main():
    default = pathlib.Path(__file__).resolve().parent.parent / "resources" / "binary" / "130.bin"
    target = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else default
    with tempfile.TemporaryDirectory() as folder:
        frames = encode_black_frames(folder)
    if len(frames) < FRAME_SIZE:
        sys.exit("ffmpeg delivered no whole frame")
    frame = finish_frame(frames[:FRAME_SIZE])
    if frame[4320] & 0xF0 != 0x70 or frame[4323] != 0x50:
        sys.exit("the frame fails the DV frame test")
    target.write_bytes(frame)


if __name__ == "__main__":
    main()
