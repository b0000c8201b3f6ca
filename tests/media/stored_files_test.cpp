/*
 * Checks the stored binary resources that are put before and after a single frame to make a
 * complete AVI file. For a DV frame 146 goes in front and 145 behind; for an RGB picture 144 goes
 * in front and 143 behind. Sizes, header fields and zero ranges are compared with fixed values,
 * and the four templates with fresh output of their generator script. The last test joins the DV
 * pieces around the blank frame and reads the result with CAviReader.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "MediaFixtures.h"
#include "media/CAviReader.h"
#include "video/StoredResources.h"

namespace {

struct Field {
  int resource;
  std::size_t offset;  // within the resource
  // Ignored when code is given, which is why those rows hold 0.
  std::uint32_t value;
  const char* code;  // four-letter code instead of a number
  const char* what;
};

// Reads exactly four characters, first one lowest, as they lie in the file: "RIFF" gives
// 0x46464952. A shorter text would be read past its end.
std::uint32_t Code(const char* text) { return ReadLittle32(reinterpret_cast<const std::uint8_t*>(text)); }

TEST(StoredFiles, SizesAreThoseTheCardAndTheOneFrameFilesNeed) {
  struct Size {
    int resource;
    std::size_t size;
  } sizes[] = {{130, 144000}, {143, 504}, {144, 2056}, {145, 888}, {146, 65032}};
  for (const Size& s : sizes) EXPECT_EQ(LoadBinaryResource(s.resource).size(), s.size) << s.resource;
  // A number with no resource gives an empty span, not an error.
  EXPECT_TRUE(LoadBinaryResource(131).empty());
  EXPECT_TRUE(IsDvFrame(LoadBinaryResource(RESOURCE_BLANK_FRAME).data()));
  EXPECT_EQ(LoadBinaryResource(RESOURCE_BLANK_FRAME)[4320], 0x7F);
}

// Offsets into the trailers count from the end of the payload (RGB 1246216, DV 209032 in the file).
TEST(StoredFiles, TemplateFieldsHoldTheirLaidOutValues) {
  // Many values depend on each other and must change together. The RGB header of 2056 bytes and a
  // picture of 720 x 576 x 3 = 1244160 end at 1246216; 36 bytes of index and info lists follow,
  // and less the 8 bytes of the RIFF header that makes 1246244. In the DV file the index base
  // 65024 plus 8 gives 65032, where the header ends and the frame begins. Both rate and scale
  // pairs give 25 frames a second.
  const Field fields[] = {
      {144, 0, 0, "RIFF", "RGB chunk"},           {144, 4, 1246244, nullptr, "RGB RIFF size"},
      {144, 8, 0, "AVI ", "form"},                {144, 16, 214, nullptr, "hdrl size"},
      {144, 32, 40000, nullptr, "us per frame"},  {144, 44, 0x810, nullptr, "flags"},
      {144, 60, 1244160, nullptr, "buffer"},      {144, 108, 0, "vids", "stream type"},
      {144, 112, 0, nullptr, "no handler"},       {144, 128, 40000, nullptr, "scale"},
      {144, 132, 1000000, nullptr, "rate"},       {144, 148, 0xFFFFFFFF, nullptr, "quality"},
      {144, 180, 576, nullptr, "bottom-up"},      {144, 186, 24, nullptr, "bits (16-bit, low half)"},
      {144, 212, 0, "strn", "name chunk"},        {144, 220, 0, "Vide", "name"},
      {144, 234, 0, "JUNK", "junk"},              {144, 238, 1794, nullptr, "junk size"},
      {144, 2036, 0, "LIST", "movi list"},        {144, 2040, 1244172, nullptr, "movi size"},
      {144, 2048, 0, "00db", "frame chunk"},      {144, 2052, 1244160, nullptr, "frame size"},
      {143, 0, 0, "idx1", "index"},               {143, 4, 16, nullptr, "index size"},
      {143, 12, 0x10, nullptr, "key frame"},      {143, 16, 4, nullptr, "offset from movi"},
      {143, 24, 0, "LIST", "info list"},          {143, 28, 4, nullptr, "info size"},
      {143, 32, 0, "INFO", "info type"},
      {146, 4, 209912, nullptr, "DV RIFF size"},  {146, 16, 32716, nullptr, "hdrl size"},
      {146, 40, 512, nullptr, "padding"},         {146, 60, 144008, nullptr, "buffer"},
      {146, 112, 0, "dvsd", "handler"},           {146, 128, 400000, nullptr, "scale"},
      {146, 132, 10000000, nullptr, "rate"},      {146, 188, 0, "dvsd", "compression"},
      {146, 212, 0, "indx", "super index"},       {146, 216, 32248, nullptr, "indx size"},
      {146, 224, 1, nullptr, "entries"},          {146, 244, 32768, nullptr, "ix00 offset low"},
      {146, 248, 0, nullptr, "ix00 offset high"}, {146, 252, 32256, nullptr, "ix00 size"},
      {146, 256, 1, nullptr, "duration"},         {146, 32480, 0, "dmlh", "odml header"},
      {146, 32488, 1, nullptr, "total frames"},   {146, 32756, 0, "LIST", "movi list"},
      {146, 32760, 176644, nullptr, "movi size"}, {146, 32768, 0, "ix00", "chunk index"},
      {146, 32776, 0x01000002, nullptr, "longs 2, type 1"}, {146, 32788, 65024, nullptr, "base"},
      {146, 32800, 8, nullptr, "offset from base"}, {146, 32804, 144000, nullptr, "size, key frame"},
      {146, 65024, 0, "00db", "frame chunk"},     {146, 65028, 144000, nullptr, "frame size"},
      {145, 0, 0, "JUNK", "junk"},                {145, 4, 368, nullptr, "junk size"},
      {145, 376, 0, "idx1", "index"},             {145, 380, 504, nullptr, "index size"},
      {145, 384, 0, "7Fxx", "entry 0"},           {145, 392, 32768, nullptr, "entry 0 offset"},
      {145, 400, 0, "00db", "entry 1"},           {145, 404, 0x10, nullptr, "entry 1 key"},
      {145, 408, 65024, nullptr, "from file start"}, {145, 412, 144000, nullptr, "entry 1 size"},
      {145, 416, 0, "7Fxx", "entry 2"},           {145, 864, 0, "7Fxx", "entry 30"},
      {145, 880, 0, nullptr, "rest of index"},    {145, 884, 0, nullptr, "rest of index"},
  };
  for (const Field& f : fields) {
    std::span<const std::uint8_t> bytes = LoadBinaryResource(f.resource);
    // Each check reads four bytes, so the offset must leave room for them. The last row for 145
    // just fits: 884 + 4 = 888. ASSERT stops the test before a read past the end.
    ASSERT_LE(f.offset + 4, bytes.size()) << f.what;
    EXPECT_EQ(ReadLittle32(bytes.data() + f.offset), f.code ? Code(f.code) : f.value)
        << f.resource << " at " << f.offset << ": " << f.what;
  }
}

TEST(StoredFiles, FillerRangesAreZero) {
  struct Range {
    int resource;
    // The range includes from and leaves out to. In 144 the junk body starts at 242, and its 1794
    // bytes end at 2036, where the movi list begins.
    std::size_t from, to;
  } ranges[] = {{144, 242, 2036}, {146, 260, 32468}, {146, 32492, 32736}, {146, 32808, 65024}, {145, 8, 376}};
  for (const Range& r : ranges) {
    // Both ends must lie inside the resource, because subspan does not check them.
    std::span<const std::uint8_t> bytes = LoadBinaryResource(r.resource).subspan(r.from, r.to - r.from);
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; }))
        << r.resource << " " << r.from;
  }
}

// The committed templates are what their generator makes today.
TEST(StoredFiles, TemplatesMatchTheirGenerator) {
  CTempDir folder;
  // VINTREL_SOURCE_DIR has to be a string literal, as it is joined to its neighbours at compile
  // time. The script gets the temp folder as its argument, so the stored files are not
  // overwritten, and python3 must be on the path.
  ASSERT_EQ(RunCommand("python3 '" VINTREL_SOURCE_DIR "/tools/make_avi_templates.py' '" + folder.Path().string() + "'"), 0);
  // The blank frame, 130, is not in this list.
  for (int number : {143, 144, 145, 146}) {
    std::span<const std::uint8_t> stored = LoadBinaryResource(number);
    EXPECT_TRUE(ReadWholeFile(folder.File(std::to_string(number) + ".bin")) == std::string(stored.begin(), stored.end()))
        << number;
  }
}

// The DV template around a frame is a one-frame type-2 AVI whose one frame is that frame.
TEST(StoredFiles, DvTemplatesMakeAReadableOneFrameAvi) {
  CTempDir folder;
  auto text = [](std::span<const std::uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); };
  std::string frame = text(LoadBinaryResource(RESOURCE_BLANK_FRAME));
  // The order is fixed, and the payload must be exactly one frame: the offsets in both templates
  // are constants, so any other length would put the index in the wrong place.
  std::string file = text(LoadBinaryResource(146)) + frame + text(LoadBinaryResource(145));
  // 65032 + 144000 + 888 bytes, which is the stored RIFF size of 209912 plus its 8-byte header.
  ASSERT_EQ(file.size(), 209920u);
  WriteWholeFile(folder.File("one.avi"), file);
  CAviReader reader;
  ASSERT_EQ(reader.Open(folder.File("one.avi")), 0);
  EXPECT_TRUE(reader.HasSeparateAudio());
  ASSERT_EQ(reader.GetFrameCount(), 1);
  std::string read(FRAME_SIZE, '\0');
  ASSERT_TRUE(reader.ReadFrame(0, reinterpret_cast<std::uint8_t*>(read.data())));
  EXPECT_TRUE(read == frame);
}

}  // namespace
