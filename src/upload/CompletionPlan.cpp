/*
 * Decides whether an earlier run may be completed at the present destination, and which of its
 * files go. The destination is checked first, and a refusal ends planning before the disk is
 * looked at. Otherwise each file not yet sent lands in exactly one of three lists, by comparing
 * its recorded size with the one on disk now. The remaining functions turn a plan into paths and
 * into text for the person.
 */
#include "upload/CompletionPlan.h"

#include <cstdio>

#include "protocol/EndpointUrl.h"
#include "protocol/Endpoints.h"
#include "protocol/ServiceUrl.h"
#include "support/FileSystem.h"
#include "support/TextRules.h"
#include "upload/UploadTexts.h"

namespace {

std::string Joined(const std::vector<std::string>& paths) {
    std::string text;
    for (const std::string& path : paths) {
        text += (text.empty() ? "" : ", ") + path;
    }
    return text;
}

// The fixed format with the names in it; a format that names the first again gets it again.
std::string Formatted(const char* format, const std::string& a, const std::string& b) {
    // The first call writes nothing and only returns the length. Arguments beyond those the format
    // names are ignored, so the same three serve formats with one, two or three names.
    const int size = std::snprintf(nullptr, 0, format, a.c_str(), b.c_str(), a.c_str());
    std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    // The extra byte is the string's own terminator, where the closing zero goes.
    std::snprintf(text.data(), text.size() + 1, format, a.c_str(), b.c_str(), a.c_str());
    return text;
}

// The service is compared before the account, so a run that differs in both is refused for the
// service. A run recorded without an account passes whoever is logged in now.
CompletionRefusal CheckDestination(const RunRecord& run, const CompletionTarget& target,
                                   std::string& text) {
    if (!SameServiceAddress(run.serviceUrl, target.serviceUrl)) {
        text = Formatted(kFormatCompleteOtherService, run.serviceUrl, target.serviceUrl);
        return CompletionRefusal::OtherService;
    }
    if (run.account.empty()) {
        return CompletionRefusal::None;
    }
    if (target.loggedInAccount.empty()) {
        text = Formatted(kFormatCompleteLoginNeeded, run.account, "");
        return CompletionRefusal::LoginNeeded;
    }
    if (target.loggedInAccount != run.account) {
        text = Formatted(kFormatCompleteOtherAccount, run.account, target.loggedInAccount);
        return CompletionRefusal::OtherAccount;
    }
    return CompletionRefusal::None;
}

}  // namespace

std::vector<std::string> CompletionPlan::PathsToSend(const RunRecord& run) const {
    std::vector<std::string> paths;
    // The indexes hold only for the run the plan was made from, with its files unchanged in number
    // and order.
    for (std::size_t index : toSend) {
        paths.push_back(run.files[index].path);
    }
    return paths;
}

CompletionPlan PlanCompletion(const RunRecord& run, const CompletionTarget& target) {
    CompletionPlan plan;
    plan.refusal = CheckDestination(run, target, plan.refusalText);
    if (plan.Refused()) {
        return plan;
    }
    for (std::size_t i = 0; i < run.files.size(); ++i) {
        const FileRecord& file = run.files[i];
        if (file.outcome == FileOutcome::Sent) {
            continue;
        }
        uint64_t size = 0;
        if (!RegularFileSize(file.path, size)) {
            // A recorded size of 100 against 120 now counts as changed; with 100 again, or no
            // recorded size, the file goes.
            plan.missing.push_back(file.path);
        } else if (file.size && *file.size != size) {
            plan.changed.push_back(file.path);
        } else {
            plan.toSend.push_back(i);
        }
    }
    return plan;
}

bool SameServiceAddress(const std::string& a, const std::string& b) {
    // Compared as the requests would go: below the base, where a trailing "/" makes no
    // difference; the split drops any user part.
    const auto left = SplitServiceUrl(BuildEndpointUrl(a, endpoint::kUploadC));
    const auto right = SplitServiceUrl(BuildEndpointUrl(b, endpoint::kUploadC));
    // An address that cannot be split has no parts to compare, so only identical text matches.
    if (!left || !right) {
        return a == b;
    }
    return left->secure == right->secure && left->port == right->port &&
           left->target == right->target && EqualsNoCase(left->host, right->host);
}

std::string LeftOutText(const CompletionPlan& plan) {
    std::string text;
    if (!plan.changed.empty()) {
        text += kTextCompleteChanged + Joined(plan.changed);
    }
    if (!plan.missing.empty()) {
        // The line break goes in only after a line on changed files, so missing files alone give
        // no blank first line.
        text +=
            (text.empty() ? "" : "\n") + std::string(kTextCompleteMissing) + Joined(plan.missing);
    }
    return text;
}
