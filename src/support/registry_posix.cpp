// Placeholder until the settings-file backend lands: every key is "not open".
#include "support/LxRegistry.h"

struct CLxRegistry::Key {};

CLxRegistry::CLxRegistry(LxRootKey root, const char*, bool) : m_hRoot(root) {}
CLxRegistry::~CLxRegistry() = default;
uint32_t CLxRegistry::ReadNumber(const char*, uint32_t def) {
    SetErrorText(kRegistryNotOpenText);
    return def;
}
std::string CLxRegistry::ReadString(const char*, std::string def) {
    SetErrorText(kRegistryNotOpenText);
    return def;
}
void CLxRegistry::WriteNumber(const char*, uint32_t) { SetErrorText(kRegistryNotOpenText); }
void CLxRegistry::WriteString(const char*, const char*) { SetErrorText(kRegistryNotOpenText); }
