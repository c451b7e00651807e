#pragma once

#include <string>
#include <vector>

class Prompter;

// The DICOMDIR source of an upload. Reads the DICOMDIR at dicomDirPath (used as typed), asks
// through prompter whether to go on with the patients found in it, and on Yes appends to files
// the path of every referenced file that exists inside the DICOMDIR's folder, in tree order.
// False only when the user answered No (nothing appended); a path that names no existing file
// gives true at once, with nothing shown and nothing appended.
bool AddDicomDirFiles(std::vector<std::string>& files, const std::string& dicomDirPath,
                      Prompter& prompter);

// The same without asking: appends the referenced files that exist. For a front end that shows
// the patients of all its sources together before anything is sent.
void AppendDicomDirFiles(std::vector<std::string>& files, const std::string& dicomDirPath);

// The confirmation text for the patients' names, in list order.
std::string MakePatientConfirmation(const std::vector<std::string>& patientNames);
