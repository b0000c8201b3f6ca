#include "codec/ClockDecoder.h"

#include <algorithm>

#include "codec/BlockTransform.h"
#include "codec/ColourSpace.h"
#include "codec/MacroblockRecord.h"
#include "codec/Tables.h"

namespace {
constexpr int LOOKUP_BITS = 12;  // the longest code of the table, without its sign bit

// What the next 12 bits of a block start with.
enum class CodeKind : std::uint8_t { INVALID, END_OF_BLOCK, TABLE, ESCAPE_ZEROS, ESCAPE_AMPLITUDE };

struct CDecodeEntry {
  CodeKind kind = CodeKind::INVALID;
  std::uint8_t length = 0;  // bits of the code itself (sign bit not counted)
  std::uint8_t run = 0;
  std::uint8_t amplitude = 0;
};

struct CDecodeTable {
  CDecodeEntry entries[1 << LOOKUP_BITS];
};

void Mark(CDecodeTable& table, std::uint32_t code, int length, const CDecodeEntry& entry) {
  std::uint32_t first = code << (LOOKUP_BITS - length);
  std::uint32_t count = 1u << (LOOKUP_BITS - length);
  for (std::uint32_t i = 0; i < count; ++i) table.entries[first + i] = entry;
}

CDecodeTable BuildDecodeTable() {
  CDecodeTable table;
  for (const CAcCode& code : AC_CODES) {
    int length = code.amplitude > 0 ? code.length - 1 : code.length;
    Mark(table, code.code >> (16 - length), length,
         {CodeKind::TABLE, static_cast<std::uint8_t>(length), code.run, code.amplitude});
  }
  Mark(table, END_OF_BLOCK_BITS, END_OF_BLOCK_LENGTH, {CodeKind::END_OF_BLOCK, END_OF_BLOCK_LENGTH, 0, 0});
  Mark(table, ESCAPE_ZEROS_BITS, ESCAPE_LENGTH, {CodeKind::ESCAPE_ZEROS, ESCAPE_LENGTH, 0, 0});
  Mark(table, ESCAPE_AMPLITUDE_BITS, ESCAPE_LENGTH, {CodeKind::ESCAPE_AMPLITUDE, ESCAPE_LENGTH, 0, 0});
  return table;
}

const CDecodeTable& GetDecodeTable() {
  static const CDecodeTable table = BuildDecodeTable();
  return table;
}

// Bits of one payload, most significant first. Reading past the payload fails instead of reading on.
class CBitReader {
public:
  CBitReader(const std::uint8_t* bytes, int size) : m_Bytes(bytes), m_End(8 * size) {}
  void SeekByte(int position) { m_Position = 8 * position; }
  int GetBytePosition() const { return (m_Position + 7) / 8; }  // after padding to a whole byte
  // The next length (at most 16) bits, zeros beyond the end.
  std::uint32_t Peek(int length) const {
    int byte = m_Position / 8;
    std::uint32_t window = 0;
    for (int i = 0; i < 3; ++i) {
      int at = byte + i;
      window = (window << 8) | (8 * at < m_End ? m_Bytes[at] : 0u);
    }
    return (window >> (24 - m_Position % 8 - length)) & ((1u << length) - 1);
  }
  bool Skip(int length) {
    if (m_Position + length > m_End) return false;
    m_Position += length;
    return true;
  }
  bool Read(int length, std::uint32_t& bits) {
    bits = Peek(length);
    return Skip(length);
  }

private:
  const std::uint8_t* m_Bytes;
  int m_End;
  int m_Position = 0;
};

// Reads one block's codes into 64 scan-ordered coefficients; false on anything that is not a valid block.
bool DecodeBlock(CBitReader& reader, std::int16_t* coefficients) {
  const CDecodeTable& table = GetDecodeTable();
  std::fill(coefficients, coefficients + BLOCK_SAMPLES, std::int16_t{0});
  std::uint32_t magnitude = 0, sign = 0;
  if (!reader.Read(8, magnitude) || !reader.Read(1, sign)) return false;
  coefficients[0] = static_cast<std::int16_t>(sign ? -static_cast<int>(magnitude) : static_cast<int>(magnitude));
  int p = 1;
  while (p < BLOCK_SAMPLES) {
    const CDecodeEntry& entry = table.entries[reader.Peek(LOOKUP_BITS)];
    if (entry.kind == CodeKind::INVALID || !reader.Skip(entry.length)) return false;
    if (entry.kind == CodeKind::END_OF_BLOCK) return true;
    if (entry.kind == CodeKind::ESCAPE_ZEROS) {
      std::uint32_t run = 0;
      if (!reader.Read(6, run)) return false;
      p += static_cast<int>(run) + 1;  // zeros past the block's end write nothing; the end of block follows
      continue;
    }
    int run = 0, amplitude = 0;
    if (entry.kind == CodeKind::ESCAPE_AMPLITUDE) {
      std::uint32_t value = 0;
      if (!reader.Read(8, value)) return false;
      amplitude = static_cast<int>(value);
    } else {
      run = entry.run;
      amplitude = entry.amplitude;
    }
    p += run;
    if (amplitude == 0) {  // (r, 0): r + 1 zeros
      p += 1;
      continue;
    }
    // A run that carries the coefficient beyond position 63 is damage, not a write outside the block.
    if (p >= BLOCK_SAMPLES || !reader.Read(1, sign)) return false;
    coefficients[p] = static_cast<std::int16_t>(sign ? -amplitude : amplitude);
    p += 1;
  }
  std::uint32_t end = 0;
  return reader.Read(END_OF_BLOCK_LENGTH, end) && end == END_OF_BLOCK_BITS;
}

bool DecodeMacroblock(CBitReader& reader, int samples[BLOCKS_PER_MACROBLOCK][BLOCK_SAMPLES]) {
  std::int16_t coefficients[BLOCK_SAMPLES];
  for (int block = 0; block < BLOCKS_PER_MACROBLOCK; ++block) {
    if (!DecodeBlock(reader, coefficients)) return false;
    switch (KindOfBlock(block)) {
      case BlockKind::LUMA: InverseTransformBlock(coefficients, 16, 235, samples[block]); break;
      case BlockKind::CHROMA: InverseTransformBlock(coefficients, 16, 240, samples[block]); break;
      case BlockKind::TRANSPARENCY: InverseTransformBlock(coefficients, 0, 255, samples[block]); break;
    }
  }
  return true;
}

void DrawMacroblock(CPicture& picture, int row, int column, const int samples[BLOCKS_PER_MACROBLOCK][BLOCK_SAMPLES]) {
  int x0 = MACROBLOCK_SIZE * column;
  int y0 = MACROBLOCK_SIZE * row;
  int width = std::min(MACROBLOCK_SIZE, picture.GetWidth() - x0);
  int height = std::min(MACROBLOCK_SIZE, picture.GetHeight() - y0);
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) {
      int quadrant = 2 * (r / 8) + c / 8;
      int at = 8 * (r % 8) + c % 8;
      int chromaAt = 8 * (r / 2) + c / 2;
      int luma = samples[quadrant][at];
      int cr = samples[4][chromaAt];
      int cb = samples[5][chromaAt];
      auto transparency = static_cast<std::uint32_t>(samples[6 + quadrant][at]);
      std::uint32_t pixel = (transparency << 24) | (static_cast<std::uint32_t>(RedFromYCbCr(luma, cb, cr)) << 16) |
                            (static_cast<std::uint32_t>(GreenFromYCbCr(luma, cb, cr)) << 8) |
                            static_cast<std::uint32_t>(BlueFromYCbCr(luma, cb, cr));
      picture.SetPixel(x0 + c, y0 + r, pixel);
    }
  }
}

// Decodes one chunk's macroblocks; false when decoding must stop altogether.
bool DecodeChunk(CPicture& picture, const std::uint8_t* payload) {
  CBitReader reader(payload, CHUNK_PAYLOAD_SIZE);
  int position = 0;
  int samples[BLOCKS_PER_MACROBLOCK][BLOCK_SAMPLES];
  while (position < MAX_MACROBLOCK_BYTES) {
    int row = payload[position];
    int column = payload[position + 1];
    // The 0xFF padding (row 255) ends a payload here.
    if (column * MACROBLOCK_SIZE >= picture.GetWidth() || row * MACROBLOCK_SIZE >= picture.GetHeight()) return true;
    reader.SeekByte(position + 2);
    if (!DecodeMacroblock(reader, samples)) return false;
    DrawMacroblock(picture, row, column, samples);
    position = reader.GetBytePosition();
  }
  return true;
}
}  // namespace

void DecodeClockPicture(CPicture& picture, const std::uint8_t* record, int limit) {
  GetCodecTables();
  picture.Fill(PIXEL_CLEAR, 0, 0, 0, 0);  // clear is the same in both byte orders
  limit = ClampChunkLimit(limit);
  std::uint8_t payload[CHUNK_PAYLOAD_SIZE];
  for (int chunk = 0; chunk < limit; ++chunk) {
    if (!ReadChunkPayload(record, chunk, payload)) return;
    if (!DecodeChunk(picture, payload)) return;
  }
}
