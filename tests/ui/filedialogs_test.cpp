/*
 * Pins down the texts that file dialogs are built from: type filters, default extensions and the
 * request for each dialog. BuildFileFilter turns up to three type numbers into "caption|pattern|"
 * pairs, SplitFileFilter cuts such a string back into pairs, and GetFileDialogRequest combines a
 * filter with the save flag and the extension. The filters are mostly compared whole, so order,
 * blanks and the closing bar all count.
 */
#include <gtest/gtest.h>

#include "app/Texts.h"
#include "ui/FileDialogs.h"

namespace {
const CTexts ENGLISH(0);

TEST(FileDialogsTest, TypeListsInEnglish) {
  // Types 3, 4 and 0 are listed in the order given. The last argument puts an entry with the
  // combined patterns in front, and *.* of type 0 is kept out of that entry, as it would match
  // everything.
  EXPECT_EQ(BuildFileFilter(ENGLISH, 3, 4, 0, true),
            "All supported file types |*.dv;*.avi|DV video files (*.dv)|*.dv|AVI video files (*.avi)|*.avi|"
            "All files (*.*)|*.*|");
  EXPECT_EQ(BuildFileFilter(ENGLISH, 2, 1, -1, true),
            "All supported file types |*.bmp;*.tga|BMP picture files (*.bmp)|*.bmp|TGA picture files (*.tga)|*.tga|");
  EXPECT_EQ(BuildFileFilter(ENGLISH, 3, -1, 4, false), "DV video files (*.dv)|*.dv|");  // -1 ends the list
  EXPECT_EQ(BuildFileFilter(ENGLISH, 5, -1, -1, false), "Clock files (*.clk)|*.clk|");
}

TEST(FileDialogsTest, TypeListInRussian) {
  std::string filter = BuildFileFilter(CTexts(1), 3, 4, 0, true);
  EXPECT_EQ(filter.rfind("Все поддерживаемые форматы |", 0), 0u);
  // The closing bar adds no empty pair, so the last pair is the last type. The caption is
  // translated, while the pattern stays the same.
  EXPECT_EQ(SplitFileFilter(filter).back(), (std::pair<std::string, std::string>{"Все файлы (*.*)", "*.*"}));
}

TEST(FileDialogsTest, ExtensionsAndDialogTable) {
  const char* extensions[] = {".*", ".tga", ".bmp", ".dv", ".avi", ".clk"};
  // The index in the array is the type number, which BuildFileFilter takes as well.
  for (int type = 0; type < 6; ++type) EXPECT_EQ(FileTypeExtension(type), extensions[type]);
  EXPECT_EQ(FileTypeExtension(6), ".card");
  EXPECT_EQ(FileTypeExtension(7), ".toml");
  // The first number past the known types gives an empty text.
  EXPECT_EQ(FileTypeExtension(8), "");
  struct Case {
    FileDialog which;
    bool save;
    std::string filter;
    std::string extension;
  };
  // The open-clip dialog also lists the video files that are converted on the way in.
  const std::string VIDEO = "*.mp4;*.m4v;*.mov;*.mkv;*.webm;*.mts;*.m2ts;*.ts;*.mpg;*.mpeg;*.vob;*.3gp;*.wmv;*.asf;*.flv;*.ogv;*.mxf";
  // Reading from the card means saving a file, so the READ rows are save dialogs. Each save row
  // has a default extension and each open row has none.
  const Case cases[] = {
      {FileDialog::OPEN_CLIP, false,
       "All supported file types |*.dv;*.avi;" + VIDEO + "|DV video files (*.dv)|*.dv|AVI video files (*.avi)|*.avi|"
       "Video files|" + VIDEO + "|All files (*.*)|*.*|",
       ""},
      {FileDialog::READ_CLIP, true, "DV video files (*.dv)|*.dv|", ".dv"},
      {FileDialog::CONVERT_CLIP, true, "DV video files (*.dv)|*.dv|", ".dv"},
      {FileDialog::CONVERT_VIDEO, true, "DV video files (*.dv)|*.dv|", ".dv"},
      {FileDialog::WRITE_CLOCK, false, "Clock files (*.clk)|*.clk|", ""},
      {FileDialog::READ_CLOCK, true, "Clock files (*.clk)|*.clk|", ".clk"},
      {FileDialog::SAVE_DESCRIPTION, true, "Card descriptions (*.toml)|*.toml|", ".toml"},
      {FileDialog::APPLY_DESCRIPTION, false, "Card descriptions (*.toml)|*.toml|All files (*.*)|*.*|", ""},
  };
  for (const Case& row : cases) {
    FileDialogRequest request = GetFileDialogRequest(ENGLISH, row.which);
    // The dialog's number tells which row failed.
    EXPECT_EQ(request.save, row.save) << static_cast<int>(row.which);
    EXPECT_EQ(request.filter, row.filter) << static_cast<int>(row.which);
    EXPECT_EQ(request.defaultExtension, row.extension) << static_cast<int>(row.which);
    EXPECT_TRUE(request.keepWorkingFolder);
  }
  FileDialogRequest pictures = GetClockPictureDialogRequest(ENGLISH);
  EXPECT_EQ(pictures.filter, BuildFileFilter(ENGLISH, 2, 1, -1, true));
  // The picture dialog differs from all those in the table here: it may change the working folder.
  EXPECT_FALSE(pictures.keepWorkingFolder);
}
}  // namespace
