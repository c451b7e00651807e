#include "CloudTestSupport.h"

std::string DicomLikeBytes() {
    std::string bytes(128, '\0');
    bytes += "DICM";
    bytes += std::string("\x02\x00\x00\x00UL\x04\x00\xc8\x00\x00\x00", 12);
    return bytes;
}

SentForm SendForm(CloudSession& session, const std::string& url,
                  const std::vector<FormField>& fields, bool multipart) {
    FormPostClient client(session);
    client.SetSessionOptions();
    for (const FormField& f : fields) {
        client.AddParam(f.name, f.value, f.kind);
    }
    if (multipart) {
        client.BeginUploadContext(url, CLOUD_REQUEST_FLAGS);
    } else {
        client.BeginPostContext(url, CLOUD_REQUEST_FLAGS);
    }
    SentForm sent;
    const std::size_t piece = multipart ? kUploadPieceSize : kFormPieceSize;
    while (!(sent.response = client.ProceedContext(piece))) {
    }
    sent.answer = sent.response->ReadAnswerText();
    return sent;
}
