/*
 * Asks the service for the real address with a form post that has no fields, and judges whether
 * the answer can serve as the base of further requests. LookUpRealAddress reports the address, the
 * verdict and a cause; GetRealAddress runs the same lookup and gives the address alone, usable or
 * not.
 */
#include "cloud/ServiceAddress.h"

#include "cloud/CloudPost.h"
#include "cloud/CloudTexts.h"
#include "cloud/RequestCause.h"
#include "protocol/AnswerRules.h"
#include "protocol/Endpoints.h"
#include "protocol/ServiceUrl.h"
#include "support/TextRules.h"

namespace {

// An answer shown inside a cause: quoted, escaped, and cut where it stops helping.
constexpr std::size_t kMaxShownAnswer = 100;

// The cut comes before the escaping, so the limit counts the answer's own bytes: 100 are shown
// whole, 101 lose the last and gain the dots.
std::string Quoted(const std::string& answer) {
    const bool cut = answer.size() > kMaxShownAnswer;
    return "\"" + EscapeControlChars(answer.substr(0, kMaxShownAnswer)) + (cut ? "...\"" : "\"");
}

bool IsUsableAddress(const std::string& address) {
    // Tested as it will be used, with an endpoint's path joined on, not as a bare address.
    return IsPrintableAscii(address) &&
           SplitServiceUrl(BuildEndpointUrl(address, endpoint::kCreateAccessCode)).has_value();
}

}  // namespace

RealAddressLookup LookUpRealAddress(const std::string& serviceAddress, CloudSession& session,
                                    const RetryPolicy& policy, const std::atomic<bool>* cancel) {
    const std::string url = BuildEndpointUrl(serviceAddress, endpoint::kGetRealAddress);
    const RequestResult result = PostFormWithRetries(url, {}, session, policy, cancel);
    RealAddressLookup lookup;
    if (!result.IsSent()) {
        lookup.cause = result.cause;  // an error page is not an address, whatever it says
        lookup.causeKind = result.causeKind;
        return lookup;
    }
    lookup.address = RealAddressFromAnswer(result.answer.text);
    lookup.usable = IsUsableAddress(lookup.address);
    // Text that yielded no address was an error page. A wholly empty answer goes to the next
    // branch and is shown as empty quotes.
    if (lookup.address.empty() && !result.answer.text.empty()) {
        lookup.cause = std::string(cloudtext::kErrorPageNotAddress) + " (" + HostPortOf(url) + ")";
    } else if (!lookup.usable) {
        lookup.cause = cloudtext::kUnusableRealAddress + Quoted(lookup.address);
    }
    return lookup;
}

std::string GetRealAddress(const std::string& serviceAddress, CloudSession& session,
                           const RetryPolicy& policy, const std::atomic<bool>* cancel) {
    return LookUpRealAddress(serviceAddress, session, policy, cancel).address;
}
