/*
 * Tests the BMP and TGA readers, the joining of a picture with its "_W" companion, and
 * ReadClockPicture, which picks a reader by extension and checks the size. Most source files are
 * made by the convert tool in a temporary folder; damaged ones come from patching or cutting
 * bytes, and run-length streams are built by hand. Results are compared by code, size and pixel.
 * The last test loads a huge picture in child processes, so that their address space limit cannot
 * affect other tests.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/TempDir.h"
#include "clock/CPicture.h"
#include "clock/PixelConversion.h"
#include "support/BadPictures.h"
#include "support/TestFiles.h"

namespace {
constexpr std::uint32_t RED = 0x00FF0000u;
constexpr std::uint32_t BLUE = 0x000000FFu;
constexpr std::uint32_t WHITE = 0x00FFFFFFu;

// 3 x 2 is the smallest picture with a padded 24-bit BMP row and with both rows and columns told apart.
const char* const SCENE = "-size 3x2 xc:white -fill red -draw 'point 0,0' -fill blue -draw 'point 2,1'";

// Must match the two draw commands in SCENE. Different colours in opposite corners expose a reader
// that mirrors rows or columns.
std::uint32_t SceneColour(int x, int y) {
  if (x == 0 && y == 0) return RED;
  if (x == 2 && y == 1) return BLUE;
  return WHITE;
}

// format is a writer prefix such as "bmp3:"; empty lets the extension choose.
std::string MakeScene(const CTempDir& folder, const std::string& name, const std::string& options,
                      const std::string& format = "") {
  std::string path = folder.File(name);
  EXPECT_EQ(RunCommand(std::string("convert ") + SCENE + " " + options + " '" + format + path + "'"), 0) << options;
  return path;
}

void PatchByte(const std::string& path, std::size_t offset, std::uint8_t value) {
  std::string bytes = ReadWholeFile(path);
  bytes.at(offset) = static_cast<char>(value);
  WriteWholeFile(path, bytes);
}
}  // namespace

TEST(PixelConversion, SixteenBitIgnoresTheTopBit) {
  // Pixels are little-endian 5-5-5: 0xFF 0x7F is 0x7FFF, all three channels at 31. Each is shifted
  // up by three bits, 31 * 8 = 248 = 0xF8, so white does not reach 0xFF. Green alone is 0x03E0, 31
  // in bits 5 to 9.
  const std::uint8_t white[2] = {0xFF, 0x7F};
  const std::uint8_t whiteTopBit[2] = {0xFF, 0xFF};
  const std::uint8_t green[2] = {0xE0, 0x03};
  EXPECT_EQ(ConvertPixel16(white), 0x00F8F8F8u);
  EXPECT_EQ(ConvertPixel16(whiteTopBit), 0x00F8F8F8u);
  EXPECT_EQ(ConvertPixel16(green), 0x0000F800u);
}

TEST(PictureFiles, ReadsEveryAcceptedVariant) {
  CTestFiles files;
  CTempDir folder;
  struct Case {
    const char* name;
    const char* options;
    int patchOffset;  // -1: none; a header byte the tool cannot be asked to set
    std::uint8_t patchValue;
    // Bits that survive the format: five-bit channels lose their low three, so white 0xFFFFFF is
    // expected back as 0xF8F8F8.
    std::uint32_t channelMask;
    // Expected top byte of every pixel. The 32-bit cases keep the file's fourth byte unchanged, so
    // the tool's opaque alpha of 255 comes back as 255 and the cleared one as 0; files with fewer
    // bits give 0.
    std::uint32_t transparency;
  };
  // Two rows patch the header: offset 30 is the BMP compression, set from 3 to 0, and offset 16 is
  // the TGA depth, set to 15, which has the same two-byte pixels as 16.
  const Case cases[] = {
      {"b24.bmp", "-type TrueColor bmp3:", -1, 0, 0xFFFFFF, 0},
      // The tool writes 16-bit BMPs as 5-5-5 bit fields: the same pixels as uncompressed 16 bits.
      {"b16.bmp", "-type TrueColor -define bmp:subtype=RGB555 bmp3:", 30, 0, 0xF8F8F8, 0},
      {"b32.bmp", "-alpha on -define bmp3:alpha=true bmp3:", -1, 0, 0xFFFFFF, 255},
      {"b32clear.bmp", "-alpha on -channel A -evaluate set 0 +channel -define bmp3:alpha=true bmp3:", -1, 0, 0xFFFFFF, 0},
      // The tool writes TGA rows in its own order and only labels them: -flip gives true bottom-up files.
      {"t24top.tga", "-type TrueColor -compress None -orient TopLeft", -1, 0, 0xFFFFFF, 0},
      {"t24.tga", "-flip -type TrueColor -compress None", -1, 0, 0xFFFFFF, 0},
      {"t24rle.tga", "-flip -type TrueColor -compress RLE", -1, 0, 0xFFFFFF, 0},
      {"t24rletop.tga", "-type TrueColor -compress RLE -orient TopLeft", -1, 0, 0xFFFFFF, 0},
      {"t16.tga", "-flip -type TrueColor -depth 5 -compress None", -1, 0, 0xF8F8F8, 0},
      {"t16rle.tga", "-flip -type TrueColor -depth 5 -compress RLE", -1, 0, 0xF8F8F8, 0},
      {"t15.tga", "-flip -type TrueColor -depth 5 -compress None", 16, 15, 0xF8F8F8, 0},
      {"t32.tga", "-flip -alpha on -compress None", -1, 0, 0xFFFFFF, 255},
      {"t32rle.tga", "-flip -alpha on -compress RLE", -1, 0, 0xFFFFFF, 255},
  };
  for (const Case& item : cases) {
    std::string options = item.options;
    // The bmp3: prefix has to touch the path, so BMP options end in it and the path is appended
    // without a space; TGA options get a space and leave the choice of writer to the extension.
    bool isBmp = options.find("bmp3:") != std::string::npos;
    std::string path = folder.File(item.name);
    ASSERT_EQ(RunCommand(std::string("convert ") + SCENE + " " + (isBmp ? options + path : options + " " + path)), 0);
    if (item.patchOffset >= 0) PatchByte(path, static_cast<std::size_t>(item.patchOffset), item.patchValue);
    CPicture picture;
    int result = isBmp ? picture.LoadBmp(files.files, path) : picture.LoadTga(files.files, path);
    ASSERT_EQ(result, PICTURE_LOADED) << item.name;
    ASSERT_EQ(picture.GetWidth(), 3) << item.name;
    ASSERT_EQ(picture.GetHeight(), 2) << item.name;
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x)
        EXPECT_EQ(picture.GetPixel(x, y), (SceneColour(x, y) & item.channelMask) | item.transparency << 24)
            << item.name << " at " << x << "," << y;
  }
}

TEST(PictureFiles, NegativeBmpHeightMeansTopRowFirst) {
  CTestFiles files;
  CTempDir folder;
  std::string path = MakeScene(folder, "up.bmp", "-type TrueColor", "bmp3:");
  // Turn the bottom-up file into a top-down one: rows swapped, height negated.
  std::string bytes = ReadWholeFile(path);
  // 14 bytes of file header and 40 of picture header put the pixels at 54; a row of 3 * 3 = 9
  // bytes is padded to a multiple of four, 12.
  const std::size_t data = 54, rowBytes = 12;
  std::string flipped = bytes.substr(0, data) + bytes.substr(data + rowBytes, rowBytes) + bytes.substr(data, rowBytes);
  // Offset 22 is the height. -2 goes in as 0xFFFFFFFE, and the reader must report 2 and take the
  // first stored row as the top one.
  WriteLittle32(reinterpret_cast<std::uint8_t*>(flipped.data()) + 22, static_cast<std::uint32_t>(-2));
  WriteWholeFile(path, flipped);
  CPicture picture;
  ASSERT_EQ(picture.LoadBmp(files.files, path), PICTURE_LOADED);
  ASSERT_EQ(picture.GetHeight(), 2);
  EXPECT_EQ(picture.GetPixel(0, 0), RED);
  EXPECT_EQ(picture.GetPixel(2, 1), BLUE);
}

TEST(PictureFiles, RefusedAndBrokenFiles) {
  CTestFiles files;
  CTempDir folder;
  std::string bmp = MakeScene(folder, "good.bmp", "-type TrueColor", "bmp3:");
  std::string tga = MakeScene(folder, "good.tga", "-type TrueColor -compress None");
  std::string rle = MakeScene(folder, "good_rle.tga", "-type TrueColor -compress RLE");
  std::string bitFields = MakeScene(folder, "fields.bmp", "-type TrueColor -define bmp:subtype=RGB555", "bmp3:");
  std::string palette = MakeScene(folder, "palette.tga", "-type Palette");
  std::string grey = MakeScene(folder, "grey.tga", "-type Grayscale");
  std::string bmpBytes = ReadWholeFile(bmp);
  std::string tgaBytes = ReadWholeFile(tga);
  // Here and in patched, bytes is taken by value, so each case changes its own copy and the good
  // originals stay intact for the next.
  auto variant = [&](const std::string& name, std::string bytes) {
    WriteWholeFile(folder.File(name), bytes);
    return folder.File(name);
  };
  auto patched = [&](const std::string& name, std::string bytes, std::size_t offset, std::uint8_t value) {
    bytes.at(offset) = static_cast<char>(value);
    return variant(name, bytes);
  };
  // Dimensions that would need gigabytes, in files of a few bytes.
  std::string hugeBmp = bmpBytes;
  WriteLittle32(reinterpret_cast<std::uint8_t*>(hugeBmp.data()) + 18, 0x7FFFFFFF);
  std::string hugeRle = ReadWholeFile(rle);
  hugeRle[12] = hugeRle[13] = hugeRle[14] = hugeRle[15] = '\xFF';

  struct Case {
    std::string path;
    bool isBmp;
    int expected;
    const char* why;
  };
  // Building this table writes the files, so a further change to one of them has to follow it.
  // Byte 21 is the top byte of the BMP width, where 0x80 makes it negative. An identifier length
  // of 200 puts the TGA data at 18 + 200 = 218 in a file of 18 bytes. Cutting one byte from
  // rows.bmp removes only padding, yet counts as truncated.
  const Case cases[] = {
      {folder.File("missing.bmp"), true, PICTURE_OPEN_FAILED, "missing BMP"},
      {folder.File("missing.tga"), false, PICTURE_OPEN_FAILED, "missing TGA"},
      {patched("bx.bmp", bmpBytes, 1, 'X'), true, PICTURE_UNSUPPORTED, "not BM"},
      {patched("planes.bmp", bmpBytes, 26, 2), true, PICTURE_UNSUPPORTED, "two planes"},
      {patched("eight.bmp", bmpBytes, 28, 8), true, PICTURE_UNSUPPORTED, "8 bits"},
      {bitFields, true, PICTURE_UNSUPPORTED, "compression 3 (bit fields)"},
      {patched("negwidth.bmp", bmpBytes, 21, 0x80), true, PICTURE_UNSUPPORTED, "negative width"},
      {variant("short.bmp", bmpBytes.substr(0, 37)), true, PICTURE_TRUNCATED, "shorter than 38 bytes"},
      {variant("rows.bmp", bmpBytes.substr(0, bmpBytes.size() - 1)), true, PICTURE_TRUNCATED, "last row cut"},
      {variant("huge.bmp", hugeBmp), true, PICTURE_TRUNCATED, "width 2^31 - 1 in a tiny file"},
      {palette, false, PICTURE_UNSUPPORTED, "type 1"},
      {grey, false, PICTURE_UNSUPPORTED, "type 3"},
      {patched("rtl.tga", tgaBytes, 17, 0x10), false, PICTURE_UNSUPPORTED, "right-to-left"},
      {patched("depth8.tga", tgaBytes, 16, 8), false, PICTURE_UNSUPPORTED, "depth 8"},
      {patched("width0.tga", tgaBytes, 12, 0), false, PICTURE_UNSUPPORTED, "width 0"},
      {variant("short.tga", tgaBytes.substr(0, 17)), false, PICTURE_TRUNCATED, "shorter than 18 bytes"},
      {variant("rows.tga", tgaBytes.substr(0, tgaBytes.size() - 1)), false, PICTURE_TRUNCATED, "last row cut"},
      {patched("idpast.tga", tgaBytes.substr(0, 18), 0, 200), false, PICTURE_TRUNCATED, "RLE data start past the end"},
      {variant("huge.tga", hugeRle), false, PICTURE_TRUNCATED, "65535 x 65535 from a few packets"},
  };
  // The data-start case needs type 10.
  PatchByte(folder.File("idpast.tga"), 2, 10);
  for (const Case& item : cases) {
    CPicture picture;
    int result = item.isBmp ? picture.LoadBmp(files.files, item.path) : picture.LoadTga(files.files, item.path);
    EXPECT_EQ(result, item.expected) << item.why;
  }
}

// Unlike a TGA, whose zero width is refused as unsupported, a BMP of zero width counts as loaded,
// so callers need to look at the size as well as the result.
TEST(PictureFiles, BmpOfWidthZeroLoadsEmpty) {
  CTestFiles files;
  CTempDir folder;
  std::string bytes = ReadWholeFile(MakeScene(folder, "a.bmp", "-type TrueColor", "bmp3:"));
  WriteLittle32(reinterpret_cast<std::uint8_t*>(bytes.data()) + 18, 0);
  WriteWholeFile(folder.File("zero.bmp"), bytes);
  CPicture picture;
  EXPECT_EQ(picture.LoadBmp(files.files, folder.File("zero.bmp")), PICTURE_LOADED);
  EXPECT_EQ(picture.GetWidth(), 0);
}

namespace {
// A 2 x 2 bottom-up run-length TGA of 24 bits with the given packets.
std::string RunLengthTga(const std::string& packets) {
  // The bytes left at zero matter too: no identifier comes before the packets, and the clear
  // descriptor at byte 17 makes the rows bottom-up.
  std::string header(18, '\0');
  header[2] = 10;
  header[12] = 2;
  header[14] = 2;
  header[16] = 24;
  return header + packets;
}
}  // namespace

TEST(PictureFiles, RunLengthPacketsAreCutAtThePictureAndTheData) {
  CTestFiles files;
  CTempDir folder;
  struct Case {
    std::string packets;
    std::uint32_t expected[4];  // rows top to bottom
    const char* why;
  };
  // A count byte with the top bit set is a run of its low seven bits plus one, so 0x87 is 8 copies
  // and 0x85 is 6; without that bit, as many separate pixels follow. Colours are stored blue,
  // green, red. In the second row the single blue pixel starts the bottom row and so lands in
  // expected[2]. The explicit lengths are needed because the strings contain zero bytes, at which
  // a plain literal would end.
  const Case cases[] = {
      {std::string("\x87\x00\x00\xFF", 4), {RED, RED, RED, RED}, "one run of 8 for 4 pixels"},
      {std::string("\x80\xFF\x00\x00\x85\x00\x00\xFF", 8), {RED, RED, BLUE, RED}, "bottom row first, then the row above"},
      {std::string("\x00\xFF\x00\x00\x03\x00\x00\xFF\x00\x00\xFF\x00\x00\xFF\xFF\xFF\xFF", 17), {RED, RED, BLUE, RED},
       "raw packet of 4 with one pixel left over"},
      {std::string("\x81\x00\x00\xFF", 4), {PIXEL_CLEAR, PIXEL_CLEAR, RED, RED}, "stream ends early: the rest stays clear"},
      {std::string("\x81\x00\x00\xFF\x81\x00\x00", 7), {PIXEL_CLEAR, PIXEL_CLEAR, RED, RED}, "last value cut short"},
  };
  for (const Case& item : cases) {
    WriteWholeFile(folder.File("rle.tga"), RunLengthTga(item.packets));
    CPicture picture;
    ASSERT_EQ(picture.LoadTga(files.files, folder.File("rle.tga")), PICTURE_LOADED) << item.why;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(picture.GetPixel(i % 2, i / 2), item.expected[i]) << item.why << " pixel " << i;
  }
}

TEST(PictureFiles, PairIsCombinedWhicheverNameIsChosen) {
  CTestFiles files;
  CTempDir folder;
  // A red dot drawn once on white and once on black.
  ASSERT_EQ(RunCommand("convert -size 3x2 xc:white -fill red -draw 'point 1,1' -type TrueColor bmp3:" + folder.File("dial_W.bmp")), 0);
  ASSERT_EQ(RunCommand("convert -size 3x2 xc:black -fill red -draw 'point 1,1' -type TrueColor bmp3:" + folder.File("dial.bmp")), 0);
  // Each name has to find the other file. Red looks the same on white and on black and is
  // therefore opaque; the background goes from 255 to 0 and is therefore clear.
  for (const char* name : {"dial.bmp", "dial_W.bmp"}) {
    CPicture picture;
    ASSERT_EQ(picture.LoadBmpPair(files.files, folder.File(name)), PICTURE_LOADED) << name;
    EXPECT_EQ(picture.GetPixel(1, 1), 0x00FE0000u) << name;   // opaque red, 255 * 254 / 255
    EXPECT_EQ(picture.GetPixel(0, 0), PIXEL_CLEAR) << name;  // background: clear
  }
}

TEST(PictureFiles, CompanionOfAnotherSizeIsIgnored) {
  CTestFiles files;
  CTempDir folder;
  ASSERT_EQ(RunCommand("convert -size 4x2 xc:white -type TrueColor bmp3:" + folder.File("dial_W.bmp")), 0);
  ASSERT_EQ(RunCommand("convert -size 3x2 xc:black -fill red -draw 'point 1,1' -type TrueColor bmp3:" + folder.File("dial.bmp")), 0);
  CPicture picture;
  ASSERT_EQ(picture.LoadBmpPair(files.files, folder.File("dial.bmp")), PICTURE_LOADED);
  // Full 0xFF red, where a combined pair gives 0xFE, shows that the 3 x 2 file was read alone.
  EXPECT_EQ(picture.GetPixel(1, 1), RED);
  EXPECT_EQ(picture.GetPixel(0, 0), 0u);  // opaque black, as drawn
}

TEST(ReadClockPicture, ChoosesTheReaderByExtension) {
  CTestFiles files;
  CTempDir folder;
  std::string tgaNamedPng = folder.File("hands.png");
  // The tga: prefix forces TGA content under a .png name, which must still reach the TGA reader;
  // the .BMP name below shows that capitals make no difference.
  ASSERT_EQ(RunCommand("convert -size 720x576 xc:white -type TrueColor -compress RLE tga:" + tgaNamedPng), 0);
  std::string upperBmp = folder.File("dial.BMP");
  ASSERT_EQ(RunCommand("convert -size 720x576 xc:white -type TrueColor bmp3:" + upperBmp), 0);
  CPicture picture;
  EXPECT_EQ(ReadClockPicture(files.files, tgaNamedPng, picture), PICTURE_LOADED);
  EXPECT_EQ(ReadClockPicture(files.files, upperBmp, picture), PICTURE_LOADED);
  EXPECT_EQ(picture.GetPixel(719, 575), WHITE);
}

TEST(ReadClockPicture, GivesTheReadersFailureOrTheWrongSize) {
  CTestFiles files;
  CTempDir folder;
  BadPictures bad;
  ASSERT_TRUE(MakeBadPictures(folder, bad));
  const struct {
    std::string path;
    int result;
  } cases[] = {
      {bad.missing, PICTURE_OPEN_FAILED},
      {bad.garbage, PICTURE_UNSUPPORTED},
      {bad.truncated, PICTURE_TRUNCATED},
      {bad.wrongSize, PICTURE_WRONG_SIZE},
  };
  for (const auto& item : cases) {
    CPicture picture;
    EXPECT_EQ(ReadClockPicture(files.files, item.path, picture), item.result) << item.path;
    // A refused picture must be left empty, also when only its size is wrong.
    EXPECT_TRUE(picture.IsEmpty()) << item.path;
  }
}

namespace {
// A 65535 x 2048 run-length TGA of packets of 128 copies of one pixel: 5 MB that honestly describe
// half a gigabyte of pixels.
std::string HugeRunLengthTga() {
  constexpr int WIDTH = 65535;
  constexpr int HEIGHT = 2048;
  std::string header(18, '\0');
  header[2] = 10;
  header[12] = static_cast<char>(WIDTH & 0xFF);
  header[13] = static_cast<char>(WIDTH >> 8);
  header[14] = static_cast<char>(HEIGHT & 0xFF);
  header[15] = static_cast<char>(HEIGHT >> 8);
  header[16] = 24;
  // Rounded up to whole packets; here 65535 * 2048 / 128 is exactly 1048560. Each takes four
  // bytes: 0xFF for a run of 128, then the pixel.
  std::size_t packets = (static_cast<std::size_t>(WIDTH) * HEIGHT + 127) / 128;
  std::string data;
  data.reserve(packets * 4);
  for (std::size_t i = 0; i < packets; ++i) data.append("\xFF\x10\x20\x30", 4);
  return header + data;
}

std::size_t VirtualMemoryKb() {
  // The 7 below is the length of "VmSize:"; strtoul skips the blanks after it and stops at the
  // unit, kB. Without that line the result is 0.
  std::string status = ReadWholeFile("/proc/self/status");
  std::size_t at = status.find("VmSize:");
  return at == std::string::npos ? 0 : std::strtoul(status.c_str() + at + 7, nullptr, 10);
}

// body's exit code, run in a child whose address space may grow by at most extraMb; 100 + the signal
// when it was killed (an abort on std::bad_alloc).
int RunUnderMemoryLimit(std::size_t extraMb, const std::function<int()>& body) {
  pid_t child = ::fork();
  if (child == 0) {
    // Measured in the child, so that what the test process has already mapped does not use up the
    // allowance. Both terms are in KB until the last factor turns them into bytes: 200 MB adds
    // 204800 KB.
    rlim_t limit = (VirtualMemoryKb() + extraMb * 1024) * 1024;
    rlimit memory{limit, limit};
    ::setrlimit(RLIMIT_AS, &memory);
    // _Exit runs no exit handlers or static destructors and need not flush streams, so the child
    // does not carry on with the test run after body returns.
    std::_Exit(body());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}
}  // namespace

TEST(ReadClockPicture, HugeRunLengthTgaIsRefusedWithinAMemoryLimit) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#endif
  CTempDir folder;
  CTestFiles files;
  std::string path = folder.File("huge.tga");
  WriteWholeFile(path, HugeRunLengthTga());
  // The clock path reads no pixel of a header that is not 720 x 576; the general reader reports
  // the picture it cannot hold instead of aborting.
  EXPECT_EQ(RunUnderMemoryLimit(200, [&] {
              CPicture picture;
              return ReadClockPicture(files.files, path, picture) == PICTURE_WRONG_SIZE ? 0 : 1;
            }),
            0);
  EXPECT_EQ(RunUnderMemoryLimit(200, [&] {
              CPicture picture;
              return picture.LoadTga(files.files, path) == PICTURE_OUT_OF_MEMORY && picture.IsEmpty() ? 0 : 1;
            }),
            0);
}
