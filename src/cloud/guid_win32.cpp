#include <rpc.h>
#include <windows.h>

#include <cstring>

#include "cloud/NewGuid.h"

bool NewGuid(GuidBytes& guid) {
    UUID uuid;
    // RPC_S_UUID_LOCAL_ONLY still gives a unique value on this machine; anything else failed.
    const RPC_STATUS status = UuidCreate(&uuid);
    if (status != RPC_S_OK && status != RPC_S_UUID_LOCAL_ONLY) {
        return false;
    }
    static_assert(sizeof(UUID) == sizeof(GuidBytes), "a GUID is 16 bytes");
    std::memcpy(guid.data(), &uuid, guid.size());
    return true;
}
