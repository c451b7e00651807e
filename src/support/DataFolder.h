#pragma once

#include <string>

// Where the program keeps data of its own beside its settings (the history of runs), and the
// calls that keep that data to its user alone. One backend per platform.

// The program's data folder: $XDG_DATA_HOME/cirrolift, else ~/.local/share/cirrolift, on POSIX;
// %LOCALAPPDATA%\Cirrolift on Windows. Empty when the system names no such place.
std::string UserDataFolder();

// Makes the folder and the parents it lacks, each new one for its user alone (0700 on POSIX). A
// folder that is there already is taken as it is: its owner chose its mode. False with the
// system's reason, also when the path is not a folder.
bool MakePrivateFolder(const std::string& path, std::string& error);

// Narrows the file at path to its user alone (0600 on POSIX), creating it empty first when
// `create` is set; a link is never followed, so nobody's link can redirect the change. True when
// the file is absent and `create` is not set. False with the system's reason. A file that is there
// may be open in this program, SQLite's locks on it included; they are left as they are.
bool MakeOwnerOnlyFile(const std::string& path, bool create, std::string& error);
