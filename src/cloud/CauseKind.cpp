/*
 * Maps HTTP statuses to fault kinds and kinds to advice sentences, which CauseWithAdvice joins to
 * the cause text.
 */
#include "cloud/CauseKind.h"

#include "cloud/CloudTexts.h"

CauseKind CauseKindOfStatus(long status) {
    return status >= 500 && status <= 599 ? CauseKind::ServiceFault : CauseKind::Other;
}

std::string AdviceFor(CauseKind kind) {
    switch (kind) {
        case CauseKind::Connection:
            return cloudtext::kAdviceConnection;
        case CauseKind::Certificate:
            return cloudtext::kAdviceCertificate;
        case CauseKind::ServiceFault:
            return cloudtext::kAdviceServiceFault;
        case CauseKind::Other:
            break;
    }
    return std::string();
}

std::string CauseWithAdvice(const std::string& cause, CauseKind kind) {
    const std::string advice = AdviceFor(kind);
    // With at most one part non-empty, plain concatenation yields it without a stray newline; two
    // empty parts give an empty string.
    if (cause.empty() || advice.empty()) {
        return cause + advice;
    }
    return cause + "\n" + advice;
}
