// The settings store: the four values that the program keeps between runs in its settings file, with
// one table that says where each lives in the file and what it is when missing. The caller names the
// file; the store opens it afresh for every load and save and keeps nothing open in between.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "directory_settings.h"
#include "ini_file.h"

namespace quenbrix {

// The main window's outer top-left corner in screen coordinates; negative values are valid.
struct WindowPosition {
    std::int32_t Top;
    std::int32_t Left;
};

// What is done with a member whose output file exists already.
enum class ExistingFileChoice {
    AskFirst,  // the user is asked for another name, or to keep the file and skip the member
    Replace,
    Rename,  // the first free name with "~1", "~2", ... before the extension
    Skip,    // the file is kept and the member skipped, without asking
};

// How decoded members are written.
struct OutputChoices {
    // Members keep the names their begin lines give, instead of 8.3 names.
    bool KeepLongNames = false;
    ExistingFileChoice ExistingFiles = ExistingFileChoice::AskFirst;
    // A yEnc posting with parts missing is written all the same: every part present at its place,
    // zeros in the gaps.
    bool IncompleteYenc = false;
};

// Everything the settings file holds for the program.
struct StoredSettings {
    WindowPosition Position;
    DirectorySettings Directories;
    OutputChoices Output;
};

class SettingsStore {
public:
    // `fileName` is the settings file's full path (see IniFileName); nothing is opened here.
    SettingsStore(std::string fileName, IniFileSystem& files);

    const std::string& FileName() const { return m_fileName; }

    // Reads every value of the table from one read of the file, in one pass over it: Position/Top,
    // Position/Left, Config/StartDir, Config/DeCodeToDir, Config/KeepLongNames, Config/ExistingFiles. A
    // missing or unreadable file, section or key, an unreadable integer, or a coordinate outside the
    // signed 16-bit range (a window cannot be placed there) gives that value's default alone: 40 for a
    // coordinate, "Default" for a directory, off for KeepLongNames (1 is on, 0 off, anything else the
    // default), AskFirst for ExistingFiles (one of Ask, Replace, Rename, Skip, in any case). A directory
    // key present with an empty value reads as the empty text. Never throws and never creates anything.
    StoredSettings Load() const;

    // Writes every value in the table's order, in one replacement of the file (see TIniFile), so that
    // other lines and sections survive and the file holds either all the new values or all the old
    // ones; a file that is not there yet is made, with the directories it needs. Throws IniWriteError
    // when the file cannot be written; the file is not changed then (directories made for it stay).
    void Save(const StoredSettings& settings) const;

    // What Save writes, in the order it writes it: integers in decimal, texts as they stand, a switch
    // as 1 or 0, a choice as its word.
    static std::vector<IniValue> ValuesToSave(const StoredSettings& settings);

private:
    std::string m_fileName;
    IniFileSystem& m_files;
};

}  // namespace quenbrix
