#include "cloud/Boundary.h"

#include <uuid/uuid.h>

#include <cstring>

#include "protocol/Multipart.h"

std::string MakeBoundary() {
    uuid_t uuid;
    uuid_generate(uuid);
    if (uuid_is_null(uuid)) {
        return kFallbackBoundary;
    }
    GuidBytes guid;
    static_assert(sizeof(uuid_t) == sizeof(GuidBytes), "a GUID is 16 bytes");
    std::memcpy(guid.data(), uuid, guid.size());
    return FormatBoundary(guid);
}
