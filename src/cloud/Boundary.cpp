/*
 * Formats a GUID as boundary text only after NewGuid reports success.
 */
#include "cloud/Boundary.h"

#include "cloud/NewGuid.h"
#include "protocol/Multipart.h"

std::string MakeBoundary() {
    GuidBytes guid;
    return NewGuid(guid) ? FormatBoundary(guid) : std::string(kFallbackBoundary);
}
