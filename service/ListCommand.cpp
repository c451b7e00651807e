/*
 * Prints either a summary of the access codes or the uploads of one code, as a table or as a JSON
 * document. RunList chooses the listing by whether a code was given and rejects an unknown one
 * before anything is listed. Each listing takes its rows from the store in one call and prints the
 * finished text to stdout, while the error goes to stderr, so a script reading stdout never mixes
 * the two.
 */
#include "ListCommand.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <vector>

#include "ServiceExit.h"
#include "TextTable.h"
#include "support/TextRules.h"

namespace {

using Json = nlohmann::ordered_json;

// Client-supplied names may hold anything; dumped with every non-ASCII character escaped, and
// any byte that is not UTF-8 replaced, the document is always valid JSON and plain ASCII.
void PrintJson(const Json& document) {
    std::printf("%s\n", document.dump(2, ' ', true, Json::error_handler_t::replace).c_str());
}

int ListCodes(DataStore& store, bool json) {
    const std::vector<CodeSummary> codes = store.CodeSummaries();
    if (json) {
        // Starts as an explicit array because a default Json is null: with no codes the output
        // must hold [] and not null.
        Json list = Json::array();
        for (const CodeSummary& c : codes) {
            list.push_back({{"code", c.code},
                            {"account", c.account.empty() ? Json() : Json(c.account)},
                            {"created", c.created},
                            {"files", c.files},
                            {"bytes", c.bytes},
                            {"registrations", c.registrations},
                            {"expires", c.expires.empty() ? Json() : Json(c.expires)}});
        }
        PrintJson({{"codes", list}});
        return kServiceExitOk;
    }
    TextTable table(
        {"ACCESS CODE", "ACCOUNT", "FILES", "BYTES", "REGISTERED", "CREATED", "EXPIRES"});
    for (const CodeSummary& c : codes) {
        table.Add({c.code, c.account.empty() ? "(vCD)" : c.account, std::to_string(c.files),
                   std::to_string(c.bytes), std::to_string(c.registrations), c.created,
                   c.expires.empty() ? "never" : c.expires});
    }
    std::printf("%s", table.Text().c_str());
    return kServiceExitOk;
}

int ListFiles(DataStore& store, const std::string& code, bool json) {
    const std::vector<StoredUpload> uploads = store.Uploads(code);
    if (json) {
        // An array from the start, so a code without uploads gives "files": [].
        Json files = Json::array();
        for (const StoredUpload& u : uploads) {
            files.push_back({{"name", u.clientFilename},
                             {"size", u.size},
                             {"content_type", u.contentType},
                             {"received", u.received},
                             {"stored_as", u.storedName}});
        }
        PrintJson({{"code", code}, {"files", files}});
        return kServiceExitOk;
    }
    TextTable table({"NAME", "SIZE", "RECEIVED", "STORED AS"});
    for (const StoredUpload& u : uploads) {
        table.Add({u.clientFilename, std::to_string(u.size), u.received, u.storedName});
    }
    std::printf("%s", table.Text().c_str());
    return kServiceExitOk;
}

}  // namespace

int RunList(DataStore& store, const std::string& code, bool json) {
    if (code.empty()) {
        return ListCodes(store, json);
    }
    // Asked before listing, so that a mistyped code ends in a failing exit code, while a real code
    // without uploads is a normal, empty list.
    if (!store.CodeExists(code)) {
        std::fprintf(stderr, "cirrolift-service: no access code %s\n",
                     EscapeControlChars(code).c_str());
        return kServiceExitFailed;
    }
    return ListFiles(store, code, json);
}
