// The file dialogs: the file-type table, the type lists built from it in the current language, what
// each dialog of the window is (open or save, types, default extension), and the seam that runs one.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "ops/CHost.h"

class CTexts;
class QWidget;

constexpr int FILE_TYPE_ALL = 0;
constexpr int FILE_TYPE_TGA = 1;
constexpr int FILE_TYPE_BMP = 2;
constexpr int FILE_TYPE_DV = 3;
constexpr int FILE_TYPE_AVI = 4;
constexpr int FILE_TYPE_CLOCK = 5;
constexpr int FILE_TYPE_CARD = 6;
constexpr int FILE_TYPE_DESCRIPTION = 7;
constexpr int FILE_TYPE_NONE = -1;  // ends a BuildFileFilter list early

// ".*", ".tga", ".bmp", ".dv", ".avi", ".clk", ".card" or ".toml"; empty for an unknown type.
std::string FileTypeExtension(int type);
// "name|pattern|" entries for up to three types (FILE_TYPE_NONE ends the list), led by the combined
// "All supported file types |*.a;*.b|" entry when withAllSupported is set.
std::string BuildFileFilter(const CTexts& texts, int first, int second, int third, bool withAllSupported);
// The entries of a type list as (display name, pattern) pairs, in order.
std::vector<std::pair<std::string, std::string>> SplitFileFilter(const std::string& filter);

struct FileDialogRequest {
  bool save = false;
  std::string filter;            // a BuildFileFilter text
  std::string defaultExtension;  // added to a typed name without extension (".dv"); empty for none
  bool keepWorkingFolder = true; // only the clock picture dialogs may change it
};

// The window's dialogs, built in the texts' language.
FileDialogRequest GetFileDialogRequest(const CTexts& texts, FileDialog which);
// The clock wizard's four browse buttons.
FileDialogRequest GetClockPictureDialogRequest(const CTexts& texts);

// Runs one dialog. path: the initial file name on entry (may be empty), the chosen path on return.
// False when the user cancelled.
class IFileDialogs {
public:
  virtual ~IFileDialogs() = default;
  virtual bool Run(const FileDialogRequest& request, std::string& path) = 0;
};

// The real dialogs (QFileDialog) over parent.
class CQtFileDialogs : public IFileDialogs {
public:
  explicit CQtFileDialogs(QWidget* parent) : m_Parent(parent) {}
  bool Run(const FileDialogRequest& request, std::string& path) override;

private:
  QWidget* m_Parent;
};
