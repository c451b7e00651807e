#pragma once

#include <string>
#include <vector>

#include "testkit/TempFolder.h"

// A real DICOM file (preamble, "DICM", meta header, data set) made with DCMTK's dump2dcm at
// `relative` in the folder. Returns its full path; throws when the tool fails.
std::string MakeDicom(const TempFolder& folder, const std::string& relative,
                      const std::string& patientName = "DOE^JOHN");

// A DICOMDIR in `relative`, made with DCMTK's dcmmkdir, naming one image per patient:
// relative/IMAGES/IM1, IM2, ... in the order given. Returns the DICOMDIR's path.
std::string MakeDicomDir(const TempFolder& folder, const std::string& relative,
                         const std::vector<std::string>& patients);
