/*
 * Makes a GUID with libuuid; a null UUID counts as failure and leaves the caller's bytes
 * untouched.
 */
#include <uuid/uuid.h>

#include <cstring>

#include "cloud/NewGuid.h"

bool NewGuid(GuidBytes& guid) {
    uuid_t uuid;
    uuid_generate(uuid);
    if (uuid_is_null(uuid)) {
        return false;
    }
    static_assert(sizeof(uuid_t) == sizeof(GuidBytes), "a GUID is 16 bytes");
    std::memcpy(guid.data(), uuid, guid.size());
    return true;
}
