/*
 * Known signatures are tried before the system sniffer, so a match there decides the type; when
 * neither recognises the bytes, the default is returned.
 */
#include "cloud/ContentSniffer.h"

#include "cloud/SystemSniffer.h"
#include "protocol/ContentSignatures.h"
#include "protocol/Multipart.h"

std::string SniffContentType(const unsigned char* data, std::size_t size) {
    if (size == 0) {
        return kDefaultFileContentType;
    }
    if (const char* known = SignatureContentType(data, size)) {
        return known;
    }
    std::string type = SystemContentType(data, size);
    return type.empty() ? kDefaultFileContentType : type;
}
