#pragma once

#include "protocol/Multipart.h"

// A new random GUID from the system: libuuid on Linux, UuidCreate on Windows. False when the
// system gave none (the caller then uses its fixed fallback).
bool NewGuid(GuidBytes& guid);
