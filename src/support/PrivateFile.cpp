/*
 * Runs create, write and commit in order, stopping at the first failure and passing on its reason.
 */
#include "support/PrivateFile.h"

bool WritePrivateFile(const std::string& path, const std::string& bytes, std::string& error) {
    CPrivateFile file;
    if (!file.Create(path) || !file.Write(bytes) || !file.Commit()) {
        error = file.GetErrorText();
        return false;
    }
    return true;
}
