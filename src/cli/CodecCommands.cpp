// vintrel-cli commands for the clock picture codec: encode a clock picture into a clock record, and
// decode a record back into a picture.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli/CliArguments.h"
#include "cli/CliCommand.h"
#include "cli/CliContext.h"
#include "cli/PngFile.h"
#include "cli/TerminalText.h"
#include "clock/CPicture.h"
#include "ops/ClockPictures.h"
#include "codec/CClockEncoder.h"
#include "codec/ClockDecoder.h"
#include "video/CDataFile.h"

namespace {
bool WriteRecordFile(IFiles& files, const std::string& path, const std::vector<std::uint8_t>& record) {
  return WriteWholeFile(files, path, record.data(), record.size());
}

int EncodePicture(CliContext& context, const std::vector<std::string>& given) {
  std::vector<std::string> arguments = TakeYes(given, context);
  if (arguments.size() != 2) return Usage("encode-picture PICTURE.bmp|.tga RECORD [--yes]");
  if (!context.MayWrite(arguments[1])) return 1;
  CPicture picture;
  if (!LoadClockPicture(context.Files(), context.Messages(), arguments[0], picture)) return 1;
  std::vector<std::uint8_t> record(CLOCK_RECORD_BYTES);
  int chunks = EncodeClockPicture(picture, record.data());
  // The encoder leaves the rest of the record to its caller, as the clock transfer does.
  std::fill(record.begin() + CHUNK_SIZE * chunks, record.end(), 0xFF);
  if (!WriteRecordFile(context.Files(), arguments[1], record)) {
    return context.ReportCannotWrite(arguments[1]);
  }
  std::printf("%d chunks\n", chunks);
  return 0;
}

int DecodeRecord(CliContext& context, const std::vector<std::string>& given) {
  std::vector<std::string> arguments = TakeYes(given, context);
  if (arguments.size() != 2) return Usage("decode-record RECORD OUT.png [--yes]");
  if (!context.MayWrite(arguments[1])) return 1;
  std::ifstream file(arguments[0], std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "vintrel-cli: cannot open '%s'\n", TerminalText(arguments[0]).c_str());
    return 1;
  }
  std::vector<std::uint8_t> record(CLOCK_RECORD_BYTES, 0xFF);
  file.read(reinterpret_cast<char*>(record.data()), CLOCK_RECORD_BYTES);
  std::streamsize length = file.gcount();
  bool longer = file && file.peek() != std::char_traits<char>::eof();
  if (length != CLOCK_RECORD_BYTES || longer) {
    // A short file decodes like a record cut off (its tail is 0xFF); a longer one only by its first record.
    std::fprintf(stderr, "vintrel-cli: '%s' is not %d bytes; decoding its first %ld\n", TerminalText(arguments[0]).c_str(),
                 CLOCK_RECORD_BYTES, static_cast<long>(length));
  }
  CPicture picture;
  picture.Create(CLOCK_PICTURE_WIDTH, CLOCK_PICTURE_HEIGHT);
  DecodeClockPicture(picture, record.data());
  if (!WritePictureAlphaPng(context.Files(), picture, arguments[1])) {
    return context.ReportCannotWrite(arguments[1]);
  }
  return 0;
}

CliRegistration g_EncodePicture({"encode-picture", "encode-picture PICTURE.bmp|.tga RECORD [--yes]",
                                 "encode a 720 x 576 clock picture into a 20480-byte clock record", EncodePicture});
CliRegistration g_DecodeRecord({"decode-record", "decode-record RECORD OUT.png [--yes]",
                                "decode a clock record into a PNG (alpha = 255 - transparency)", DecodeRecord});
}  // namespace
