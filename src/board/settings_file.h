/*
 * The settings file: the "[TORVA]" section of TORVA.INI (or of the board's WWIV.INI),
 * read once at start-up and written back on request.  Every key has its own acceptance
 * rule; a value that fails it leaves the setting as it was (OPT_VAL alone falls to 0).
 * The written file has one fixed layout with CR LF line ends, so that ReadIni of a
 * file WriteIni wrote gives back the same settings.
 */
#pragma once

#include <string>
#include <string_view>

#include "common/settings.h"
#include "common/user_io.h"
#include "files/file_access.h"

namespace torva::board {

struct IniFiles {
  files::FileAccess& files;
  common::UserIo& io;
  int bufferSize = 8192;  // common::ViewerState.bufferSize
};

// Reads the section from `fileName` (falling back to WWIV.INI); with "/NOINI" in the
// command line the files are still searched and reported on but no value is taken.
void ReadIni(std::string_view fileName, std::string_view commandLine,
             common::ProgramSettings& settings, const IniFiles& where);

// Writes TORVA.INI; VID_DEFAULT is the current line count, `screenLines`.  The file is
// replaced whole or, on any failure, left as it was (and the line says why: a symbolic
// link at the name, which is not followed, or where it could not write).  True when
// written.
bool WriteIni(const common::ProgramSettings& settings, int screenLines, const IniFiles& where);

// One "key = value" of the section, key already upper case and both trimmed.
void ApplyIniSetting(std::string_view key, std::string_view value,
                     common::ProgramSettings& settings);

// The whole file as WriteIni writes it.
std::string IniText(const common::ProgramSettings& settings, int screenLines);

}  // namespace torva::board
