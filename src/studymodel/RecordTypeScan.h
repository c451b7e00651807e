#pragma once

#include <string>

// True when the bytes hold a Directory Record Type (0004,1430) code string that DCMTK 3.6.7
// cannot correct. When a component is longer than a code string may be, DCMTK cuts it while it
// reads the record; for some values (a long last component) its arithmetic runs past the string,
// std::out_of_range is thrown out of the DICOMDIR's constructor and the objects it had made
// leak. The import refuses such a file before DCMTK sees it. The scan finds the element in every
// plain encoding DCMTK reads (little endian with explicit or implicit VR, big endian with
// explicit VR) and needs no valid file around it.
bool HasOverlongRecordType(const std::string& bytes);

// Whether DCMTK 3.6.7's correction of a code string value (as read: odd lengths padded with a
// zero byte, trailing spaces removed) throws. Replays its steps with the same unsigned
// arithmetic, minus the throw.
bool CodeStringCorrectionThrows(std::string value);
