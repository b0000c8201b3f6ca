// Card descriptions through vintrel-cli with the real media layer on formatted sparse 1 GiB images:
// describe, plan and apply, their refusals, and many cards at once.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ctime>
#include <filesystem>

#include "app/CContentHash.h"
#include "cli/CliFixture.h"
#include "video/DvFrame.h"

namespace {
bool Ffmpeg(const std::string& arguments) { return RunCommand("ffmpeg -nostdin -v error -y " + arguments) == 0; }

// The fingerprint of a raw DV file's frames, as a description gives it.
std::string FramesPrint(const std::string& path) {
  std::string bytes = ReadWholeFile(path);
  CContentHash hash;
  hash.Add(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  return hash.Text();
}

class DescriptionCli : public CliFixture {
protected:
  void SetUp() override {
    CliFixture::SetUp();
    m_Environment = " XDG_CACHE_HOME=" + Quoted("cache");
    ASSERT_EQ(Run("format --yes"), 0) << Err();
  }
  // frames PAL DV frames with sound, of a test picture chosen by source.
  std::string MakeDvClip(const std::string& name, int frames, const std::string& source = "testsrc") {
    std::string path = m_Folder.File(name);
    EXPECT_TRUE(Ffmpeg("-f lavfi -i " + source + "=size=720x576:rate=25 -f lavfi -i sine=sample_rate=48000 -ac 2 "
                       "-t " + std::to_string(frames * 0.04) + " -target pal-dv '" + path + "'"));
    return path;
  }
};
}  // namespace

TEST_F(DescriptionCli, DescribeNamesTheClipsByFingerprintAndSavesThemBeside) {
  std::string promo = MakeDvClip("promo.dv", 6);
  std::string background = MakeDvClip("back.dv", 4, "testsrc2");
  ASSERT_EQ(Run("write-clip 0 '" + background + "'"), 0) << Err();
  ASSERT_EQ(Run("write-clip 3 '" + promo + "'"), 0) << Err();
  ASSERT_EQ(Run("loop 3 on"), 0) << Err();

  ASSERT_EQ(Run("describe"), 0) << Err();
  std::string text = Out();
  EXPECT_NE(text.find("[slot.0]\nframes = 4\nfingerprint = \"" + FramesPrint(background) + "\"\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("[slot.3]\nframes = 6\nfingerprint = \"" + FramesPrint(promo) + "\"\nloop = true\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("[clock]"), std::string::npos) << "a clock area never written is not described";
  EXPECT_EQ(text.find("file ="), std::string::npos);

  ASSERT_EQ(Run("describe --json"), 0) << Err();
  EXPECT_NE(Out().find("{\"slot\":3,\"name\":\"promo\",\"date\":"), std::string::npos) << Out();
  EXPECT_NE(Out().find("\"frames\":6,\"fingerprint\":\"" + FramesPrint(promo) + "\",\"loop\":true,\"file\":null}"),
            std::string::npos)
      << Out();

  // Saved: the clips beside the description, bytes as written, dated as on the card.
  ASSERT_EQ(Run("describe " + Quoted("kept/card.toml")), 1) << "no such folder";
  std::filesystem::create_directory(m_Folder.File("kept"));
  ASSERT_EQ(Run("describe " + Quoted("kept/card.toml")), 0) << Err();
  EXPECT_EQ(ReadWholeFile(m_Folder.File("kept/promo.dv")), ReadWholeFile(promo));
  EXPECT_EQ(ReadWholeFile(m_Folder.File("kept/back.dv")), ReadWholeFile(background));
  std::string saved = ReadWholeFile(m_Folder.File("kept/card.toml"));
  EXPECT_NE(saved.find("[slot.3]\nfile = \"promo.dv\"\n"), std::string::npos) << saved;
  struct stat original {}, copy {};
  ASSERT_EQ(::stat(promo.c_str(), &original), 0);
  ASSERT_EQ(::stat(m_Folder.File("kept/promo.dv").c_str(), &copy), 0);
  std::tm a{}, b{};
  localtime_r(&original.st_mtime, &a);
  localtime_r(&copy.st_mtime, &b);
  EXPECT_EQ(std::make_tuple(a.tm_year, a.tm_mon, a.tm_mday), std::make_tuple(b.tm_year, b.tm_mon, b.tm_mday));

  // Again: the description is replaced only with --yes; files that hold the same are kept.
  EXPECT_EQ(Run("describe " + Quoted("kept/card.toml")), 1);
  WriteWholeFile(m_Folder.File("kept/promo.dv"), "other");
  EXPECT_EQ(Run("describe " + Quoted("kept/card.toml") + " --yes"), 0) << Err();
  EXPECT_TRUE(ErrHas("exists and holds something else")) << Err();
  EXPECT_EQ(ReadWholeFile(m_Folder.File("kept/promo.dv")), ReadWholeFile(promo));
}
