#pragma once

#include <string>

// Private files still under their temporary name, not yet put in their place. A program that a
// signal ends at once (see Interrupt.h) removes them first, so that no half-written copy of a
// report or an access code stays behind beside its place. POSIX only so far: on Windows a console
// event ends the program from a thread of its own, and nothing removes such a file there yet.
//
// Noting returns a slot to forget the file with; -1 when every slot is taken (the file is then
// not noted, and a cut may leave it).
int NoteUnfinishedFile(const std::string& tempPath);
void ForgetUnfinishedFile(int slot);
// Async-signal-safe: removes every noted file.
void RemoveUnfinishedFiles();
