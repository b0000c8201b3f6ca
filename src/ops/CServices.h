// What the core reaches beyond the card and the user: the settings file, the log, the language of the
// texts, the file system, the media layer, the fonts and the locale, the reader of card descriptions
// and the cache.
// The window's and the CLI's start-up build one and hand it to every card session; a test builds one
// with the fakes it needs. Each pointer names a service of the front end (not owned, outliving the
// sessions) or, until one is given, the service's stand-in that does without.
#pragma once
#include <string>

#include "app/Log.h"
#include "app/Profile.h"
#include "app/Texts.h"
#include "ops/ITextPainter.h"
#include "video/IAviReader.h"
#include "video/IFiles.h"
#include "video/IFrameCodec.h"
#include "video/IVideoImporter.h"

class IDescriptionReader;

class CServices {
public:
  CServices() = default;
  // With the file system given from the start: what a session opens (its clip) takes it when the
  // session is made.
  explicit CServices(IFiles& fileSystem) : files(&fileSystem) {}
  CServices(const CServices&) = delete;
  CServices& operator=(const CServices&) = delete;

private:
  // The stand-ins, declared first so they exist before the pointers below name them.
  CNoProfile m_NoSettings;
  CLog m_NoLog;
  CNoFiles m_NoFiles;
  CNoFrameCodec m_NoCodec;
  CNoVideoImporter m_NoImporter;
  CNoTextPainter m_NoPainter;
  CNumericDateFormatter m_NumericDates;

public:
  IProfile* settings = &m_NoSettings;         // the settings file
  CLog* log = &m_NoLog;                       // the diagnostic log
  CTexts texts;                               // the language the user reads
  IFiles* files = &m_NoFiles;                 // the files read and written (clips, pictures, clocks)
  IFrameCodec* codec = &m_NoCodec;            // DV frames to pixels and back
  IVideoImporter* importer = &m_NoImporter;   // other video files to DV
  AviReaderFactory aviReaders;                // the readers of DV AVI files (empty: none open)
  ITextPainter* painter = &m_NoPainter;       // title frame texts
  IDateFormatter* dates = &m_NumericDates;    // the clip date on title frames
  IDescriptionReader* descriptionReader = nullptr;  // the syntax of card descriptions (null: none read)
  std::string cacheFolder;  // conversions, rendered clocks, the cards' write rates (empty: none kept)
  int clockThreads = 0;     // workers of the clocks a description renders: 0 one per core
};
