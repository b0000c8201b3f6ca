#!/usr/bin/env python3
"""Makes resources/binary/143.bin to 146.bin: the header and trailer templates of the two one-frame AVI
files that frame encoding (RGB, 143/144) and decoding (DV, 145/146) write around their payload.

Every size, count and index entry already describes exactly one frame of the fixed payload, so the
templates are written unchanged at run time. All numbers are little-endian.

Usage: tools/make_avi_templates.py [FOLDER]   (default: resources/binary beside this folder)
"""
import pathlib
import struct
import sys

RGB_PAYLOAD = 720 * 576 * 3  # 1244160: bottom row first, blue, green, red
DV_PAYLOAD = 144000
RGB_TRAILER_TAIL = 468  # written after the RIFF chunk of the RGB file; no reader looks at them


class Writer:
    """Appends little-endian fields and checks each lands at the offset the layout gives it."""

    def __init__(self):
        self.data = bytearray()

    def at(self, offset):
        if len(self.data) != offset:
            raise AssertionError(f"field expected at {offset}, writer is at {len(self.data)}")
        return self

    def code(self, text):
        assert len(text) == 4
        self.data += text.encode("ascii")
        return self

    def u16(self, *values):
        for value in values:
            self.data += struct.pack("<H", value)
        return self

    def u32(self, *values):
        for value in values:
            self.data += struct.pack("<I", value)
        return self

    def u64(self, value):
        self.data += struct.pack("<Q", value)
        return self

    def zero(self, count):
        self.data += bytes(count)
        return self

    def chunk(self, name, size):
        return self.code(name).u32(size)

    def list(self, size, kind):
        return self.code("LIST").u32(size).code(kind)


def main_header(w, padding, buffer_size):
    w.at(24).chunk("avih", 56)
    w.u32(40000, 0, padding, 0x810, 1, 0, 1, buffer_size, 720, 576).zero(16)


def rgb_file():
    w = Writer()
    w.code("RIFF").u32(1246244).code("AVI ")
    w.list(214, "hdrl")
    main_header(w, 0, RGB_PAYLOAD)
    w.at(88).list(138, "strl")
    w.at(100).chunk("strh", 56).code("vids").u32(0, 0).u16(0, 0)
    w.u32(0, 40000, 1000000, 0, 1, RGB_PAYLOAD, 0xFFFFFFFF, 0).u16(0, 0, 720, 576)
    w.at(164).chunk("strf", 40).u32(40, 720, 576).u16(1, 24).u32(0, RGB_PAYLOAD).zero(16)
    w.at(212).chunk("strn", 13)
    w.data += b"Video Stream\0"
    w.zero(1)
    w.at(234).chunk("JUNK", 1794).zero(1794)
    w.at(2036).list(1244172, "movi")
    w.at(2048).chunk("00db", RGB_PAYLOAD)
    header = bytes(w.data)
    w.zero(RGB_PAYLOAD)
    w.at(1246216).chunk("idx1", 16).code("00db").u32(0x10, 4, RGB_PAYLOAD)
    w.at(1246240).list(4, "INFO")
    w.zero(RGB_TRAILER_TAIL)
    return header, bytes(w.data[len(header) + RGB_PAYLOAD:])


def dv_file():
    w = Writer()
    w.code("RIFF").u32(209912).code("AVI ")
    w.list(32716, "hdrl")
    main_header(w, 512, 144008)
    w.at(88).list(32372, "strl")
    w.at(100).chunk("strh", 56).code("vids").code("dvsd").zero(8)
    w.u32(0, 400000, 10000000, 0, 1, 144008, 0, 0).u16(0, 0, 720, 576)
    w.at(164).chunk("strf", 40).u32(40, 720, 576).u16(1, 24).code("dvsd").u32(RGB_PAYLOAD).zero(16)
    # OpenDML index of indexes: one entry, the "ix00" chunk at the start of "movi".
    w.at(212).chunk("indx", 32248).u16(4).data += bytes([0, 0])
    w.u32(1).code("00db").zero(12)
    w.at(244).u64(32768).u32(32256, 1).zero(32208)
    w.at(32468).list(260, "odml")
    w.at(32480).chunk("dmlh", 248).u32(1).zero(244)
    w.at(32736).chunk("JUNK", 12).zero(12)
    w.at(32756).list(176644, "movi")
    # Index of chunks: the frame's data at base 65024 + 8.
    w.at(32768).chunk("ix00", 32248).u16(2).data += bytes([0, 1])
    w.u32(1).code("00db").u64(65024).u32(0)
    w.at(32800).u32(8, DV_PAYLOAD).zero(32216)
    w.at(65024).chunk("00db", DV_PAYLOAD)
    header = bytes(w.data)
    w.zero(DV_PAYLOAD)
    w.at(209032).chunk("JUNK", 368).zero(368)
    # This file's "idx1" offsets count from the start of the file.
    w.at(209408).chunk("idx1", 504)
    w.code("7Fxx").u32(0, 32768, 0)
    w.code("00db").u32(0x10, 65024, DV_PAYLOAD)
    for _ in range(2, 31):
        w.code("7Fxx").u32(0, 0, 0)
    w.at(209912).zero(8)
    w.at(209920)
    return header, bytes(w.data[len(header) + DV_PAYLOAD:])


def main():
    default = pathlib.Path(__file__).resolve().parent.parent / "resources" / "binary"
    folder = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else default
    rgb_header, rgb_trailer = rgb_file()
    dv_header, dv_trailer = dv_file()
    for number, data, size in ((143, rgb_trailer, 504), (144, rgb_header, 2056),
                               (145, dv_trailer, 888), (146, dv_header, 65032)):
        if len(data) != size:
            raise AssertionError(f"resource {number} is {len(data)} bytes, not {size}")
        (folder / f"{number}.bin").write_bytes(data)


if __name__ == "__main__":
    main()
