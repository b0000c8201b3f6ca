/*
 * Describes each file dialog as a request and runs it through QFileDialog. The type list travels
 * as one text of "name|pattern|" pairs: BuildFileFilter writes it from the extension table,
 * SplitFileFilter cuts it into pairs again, and ToQtNameFilter gives each pair the form Qt reads.
 * CQtFileDialogs::Run shows the dialog and changes the caller's path only when a file was
 * accepted.
 */
#include "ui/FileDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>
#include <array>

#include "app/TextIds.h"
#include "app/Texts.h"

namespace {
// Indexed by the FILE_TYPE_ constants, 0 to 7, so the order must match them. FILE_TYPE_NONE (-1)
// falls outside the table, which is how it ends a list.
constexpr std::array<const char*, 8> EXTENSIONS = {".*", ".tga", ".bmp", ".dv", ".avi", ".clk", ".card", ".toml"};
// The usual names of the video files FFmpeg reads (phones, cameras, AVCHD, the web, DVD).
constexpr const char* VIDEO_PATTERNS =
    "*.mp4;*.m4v;*.mov;*.mkv;*.webm;*.mts;*.m2ts;*.ts;*.mpg;*.mpeg;*.vob;*.3gp;*.wmv;*.asf;*.flv;*.ogv;*.mxf";

// The open-clip list: DV and AVI as ever, with the video files in the combined entry and in an entry
// of their own before "All files".
std::string OpenClipFilter(const CTexts& texts) {
  std::string filter = BuildFileFilter(texts, FILE_TYPE_DV, FILE_TYPE_AVI, FILE_TYPE_ALL, true);
  // The second '|' closes the pattern of the leading combined entry, so "*.dv;*.avi" grows into
  // "*.dv;*.avi;*.mp4;..." there. This relies on the combined entry coming first and on no '|' in
  // the loaded names.
  std::size_t combinedEnd = filter.find('|', filter.find('|') + 1);
  filter.insert(combinedEnd, std::string(";") + VIDEO_PATTERNS);
  // Built only for its length: "All files" is the last entry of the filter, so stepping back by
  // that length lands just before it. FILE_TYPE_ALL must therefore stay the last type above.
  std::string allFiles = BuildFileFilter(texts, FILE_TYPE_ALL, FILE_TYPE_NONE, FILE_TYPE_NONE, false);
  filter.insert(filter.size() - allFiles.size(), texts.LoadText(VIDEO_FILES_TEXT) + "|" + VIDEO_PATTERNS + "|");
  return filter;
}

// Types 0 to 5 have consecutive name texts, so FILE_TYPE_DV (3) gives FIRST_TYPE_NAME_TEXT + 3;
// the card and description names have ids of their own.
int TypeNameText(int type) {
  if (type == FILE_TYPE_DESCRIPTION) return DESCRIPTION_FILES_TEXT;
  return type == FILE_TYPE_CARD ? CARD_FILES_TEXT : FIRST_TYPE_NAME_TEXT + type;
}

// Qt reads a filter's patterns from the parentheses that end its name.
QString ToQtNameFilter(const std::string& name, const std::string& pattern) {
  // Qt separates patterns by spaces, the filter text by semicolons.
  QString patterns = QString::fromStdString(pattern).replace(';', ' ');
  QString display = QString::fromStdString(name).trimmed();
  // Single-type names already end in their pattern, such as "(*.dv)", and would show it twice. The
  // combined name has none and gets it added, as in "(*.bmp *.tga)".
  if (display.endsWith("(" + patterns + ")")) return display;
  return display + " (" + patterns + ")";
}
}  // namespace

std::string FileTypeExtension(int type) {
  if (type < 0 || type >= static_cast<int>(EXTENSIONS.size())) return {};
  return EXTENSIONS[static_cast<std::size_t>(type)];
}

std::string BuildFileFilter(const CTexts& texts, int first, int second, int third, bool withAllSupported) {
  std::vector<int> types;
  for (int type : {first, second, third}) {
    // Stops at the first type outside the table, so types after a FILE_TYPE_NONE are dropped too.
    if (type < 0 || type >= static_cast<int>(EXTENSIONS.size())) break;
    types.push_back(type);
  }
  std::string filter;
  if (withAllSupported) {
    filter += texts.LoadText(ALL_SUPPORTED_TEXT) + " |";
    std::string patterns;
    for (int type : types) {
      // "*.*" would make the combined entry match every file.
      if (type == FILE_TYPE_ALL) continue;
      if (!patterns.empty()) patterns += ";";
      patterns += "*" + FileTypeExtension(type);
    }
    filter += patterns + "|";
  }
  for (int type : types) {
    std::string extension = FileTypeExtension(type);
    filter += texts.LoadText(TypeNameText(type)) + " (*" + extension + ")|*" + extension + "|";
  }
  return filter;
}

// Each entry needs both of its '|' marks; an incomplete tail is dropped, so "a|*.x|b" gives only
// the pair a and *.x.
std::vector<std::pair<std::string, std::string>> SplitFileFilter(const std::string& filter) {
  std::vector<std::pair<std::string, std::string>> entries;
  std::size_t position = 0;
  while (position < filter.size()) {
    std::size_t nameEnd = filter.find('|', position);
    if (nameEnd == std::string::npos) break;
    std::size_t patternEnd = filter.find('|', nameEnd + 1);
    if (patternEnd == std::string::npos) break;
    entries.emplace_back(filter.substr(position, nameEnd - position),
                         filter.substr(nameEnd + 1, patternEnd - nameEnd - 1));
    position = patternEnd + 1;
  }
  return entries;
}

// Cases that leave save at false are open dialogs and set no default extension.
FileDialogRequest GetFileDialogRequest(const CTexts& texts, FileDialog which) {
  FileDialogRequest request;
  switch (which) {
    case FileDialog::OPEN_CLIP:
      request.filter = OpenClipFilter(texts);
      break;
    case FileDialog::READ_CLIP:
    case FileDialog::CONVERT_CLIP:
    case FileDialog::CONVERT_VIDEO:
      request.save = true;
      request.filter = BuildFileFilter(texts, FILE_TYPE_DV, FILE_TYPE_NONE, FILE_TYPE_NONE, false);
      request.defaultExtension = FileTypeExtension(FILE_TYPE_DV);
      break;
    // The names do not give the dialog's direction: WRITE_CLOCK opens a file, READ_CLOCK saves
    // one.
    case FileDialog::WRITE_CLOCK:
      request.filter = BuildFileFilter(texts, FILE_TYPE_CLOCK, FILE_TYPE_NONE, FILE_TYPE_NONE, false);
      break;
    case FileDialog::READ_CLOCK:
      request.save = true;
      request.filter = BuildFileFilter(texts, FILE_TYPE_CLOCK, FILE_TYPE_NONE, FILE_TYPE_NONE, false);
      request.defaultExtension = FileTypeExtension(FILE_TYPE_CLOCK);
      break;
    case FileDialog::RESTORE_CARD:
      request.filter = BuildFileFilter(texts, FILE_TYPE_CARD, FILE_TYPE_ALL, FILE_TYPE_NONE, false);
      break;
    case FileDialog::SAVE_CARD:
      request.save = true;
      request.filter = BuildFileFilter(texts, FILE_TYPE_CARD, FILE_TYPE_NONE, FILE_TYPE_NONE, false);
      request.defaultExtension = FileTypeExtension(FILE_TYPE_CARD);
      break;
    case FileDialog::APPLY_DESCRIPTION:
      request.filter = BuildFileFilter(texts, FILE_TYPE_DESCRIPTION, FILE_TYPE_ALL, FILE_TYPE_NONE, false);
      break;
    case FileDialog::SAVE_DESCRIPTION:
      request.save = true;
      request.filter = BuildFileFilter(texts, FILE_TYPE_DESCRIPTION, FILE_TYPE_NONE, FILE_TYPE_NONE, false);
      request.defaultExtension = FileTypeExtension(FILE_TYPE_DESCRIPTION);
      break;
  }
  return request;
}

FileDialogRequest GetClockPictureDialogRequest(const CTexts& texts) {
  FileDialogRequest request;
  request.filter = BuildFileFilter(texts, FILE_TYPE_BMP, FILE_TYPE_TGA, FILE_TYPE_NONE, true);
  // Makes Run move the working folder to that of the chosen picture.
  request.keepWorkingFolder = false;
  return request;
}

bool CQtFileDialogs::Run(const FileDialogRequest& request, std::string& path) {
  QFileDialog dialog(m_Parent);
  QStringList filters;
  for (const auto& [name, pattern] : SplitFileFilter(request.filter)) filters << ToQtNameFilter(name, pattern);
  dialog.setNameFilters(filters);
  if (!filters.isEmpty()) dialog.selectNameFilter(filters.front());
  // The save dialog asks before it overwrites (Qt's default); the open dialog takes only existing files.
  dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  // The suffix is passed without its dot, ".dv" as "dv". The test for empty comes first because
  // substr(1) throws on an empty string.
  if (!request.defaultExtension.empty()) dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension.substr(1)));
  // A path ending in '/' has an empty file name, so the dialog opens in that folder with no name
  // filled in. A relative path sets no folder and only proposes its file name.
  if (!path.empty()) {
    QFileInfo initial(QString::fromStdString(path));
    if (initial.isAbsolute()) dialog.setDirectory(initial.absolutePath());
    dialog.selectFile(initial.fileName());
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  QString chosen = dialog.selectedFiles().front();
  // A save dialog needs an existing folder for the chosen name.
  if (request.save && !QFileInfo(chosen).absoluteDir().exists()) return false;
  // Qt never changes the working folder, which is what every dialog but the clock pictures' wants.
  if (!request.keepWorkingFolder) QDir::setCurrent(QFileInfo(chosen).absolutePath());
  // Reached only after all checks, so on false the caller still has its initial path.
  path = chosen.toStdString();
  return true;
}
