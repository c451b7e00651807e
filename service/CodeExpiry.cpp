#include "CodeExpiry.h"

#include <cstdio>

#include "RequestLog.h"
#include "UploadSink.h"
#include "support/TextRules.h"

bool CodeExpiry::HasExpired(const std::string& code) const {
    const std::string expires = m_store.ExpiryOf(code);
    // Both are database times, which sort as they follow each other.
    return !expires.empty() && expires <= DatabaseTime(m_clock.Now());
}

std::size_t CodeExpiry::Sweep() const {
    std::size_t removed = 0;
    for (const std::string& code : m_store.ExpiredCodesWithFiles(DatabaseTime(m_clock.Now()))) {
        removed += RemoveFilesOf(code);
    }
    return removed;
}

std::size_t CodeExpiry::RemoveFilesOf(const std::string& code) const {
    std::size_t removed = 0;
    for (const StoredUpload& upload : m_store.Uploads(code)) {
        // The record goes first: a file whose record is gone is never shown again, while a
        // record whose file is gone would still be.
        if (!m_store.RemoveUpload(upload.storedName)) {
            continue;
        }
        UploadSink::Remove(m_filesDir, upload.storedName);
        ++removed;
        std::fprintf(stderr, "%s expired: removed \"%s\" (stored as %s) of access code %s\n",
                     LogTimestamp(m_clock.Now()).c_str(),
                     EscapeControlChars(upload.clientFilename).c_str(), upload.storedName.c_str(),
                     EscapeControlChars(code).c_str());
    }
    return removed;
}
