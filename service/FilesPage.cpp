/*
 * Builds the HTML pages that ask for an access code and show what arrived under it. Each page is
 * one string: PageStart opens it, the page's own part follows, and the closing tags end it. Codes,
 * dates and the fields of records are escaped where they join the markup: PageStart does so for
 * titles, Row for cells, and the page functions for text they place themselves.
 */
#include "FilesPage.h"

namespace {

// Escapes the title for both places it appears in, so callers pass it raw; escaped twice, it would
// show the entities themselves.
std::string PageStart(const std::string& title) {
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + HtmlEscape(title) +
           "</title><style>body{font-family:sans-serif}table{border-collapse:collapse}"
           "td,th{border:1px solid #999;padding:2px 6px;text-align:left}</style></head><body>\n"
           "<h1>" +
           HtmlEscape(title) + "</h1>\n";
}

const char* const kPageEnd = "<p><a href=\"/\">Another access code</a></p>\n</body></html>\n";

// Cells are escaped here but tag goes in as it is, so it must be a fixed name such as "th" or
// "td".
std::string Row(const std::vector<std::string>& cells, const char* tag) {
    std::string row = "<tr>";
    for (const auto& cell : cells) {
        row += std::string("<") + tag + ">" + HtmlEscape(cell) + "</" + tag + ">";
    }
    return row + "</tr>\n";
}

std::string UploadsTable(const std::vector<StoredUpload>& uploads) {
    if (uploads.empty()) {
        return "<p>No files have arrived.</p>\n";
    }
    std::string html = "<table>\n" + Row({"File", "Type", "Bytes", "Received (UTC)"}, "th");
    for (const auto& upload : uploads) {
        // The order of the cells must match the header row above; nothing else ties the two
        // together.
        html += Row({upload.clientFilename, upload.contentType, std::to_string(upload.size),
                     upload.received},
                    "td");
    }
    return html + "</table>\n";
}

std::string RegistrationsTable(const std::vector<Registration>& registrations) {
    if (registrations.empty()) {
        return "<p>No files are registered.</p>\n";
    }
    std::string html = "<table>\n" + Row({"File", "Expiry (days)", "Study UID", "Series UID",
                                          "Series number", "Patient ID", "Received (UTC)"},
                                         "th");
    for (const auto& r : registrations) {
        html += Row(
            {r.file, r.expireDays, r.studyUid, r.seriesUid, r.seriesNo, r.patientId, r.received},
            "td");
    }
    return html + "</table>\n";
}

}  // namespace

// Looks at each input character once, so the ampersands it writes are not escaped again: R&D
// becomes R&amp;D. Both quote marks are covered, so the result also fits inside a quoted
// attribute.
std::string HtmlEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            // Other bytes pass unchanged, so multi-byte UTF-8 characters stay whole.
            default:
                out += c;
        }
    }
    return out;
}

// Writes its own closing tags, as the link in kPageEnd offers another access code, which this form
// already does.
std::string IndexPage() {
    return PageStart("Cirrolift service") +
           "<form method=\"get\" action=\"/files\"><label>Access code "
           "<input name=\"code\" autocomplete=\"off\"></label> "
           "<button type=\"submit\">Show files</button></form>\n</body></html>\n";
}

std::string FilesPage(const std::string& code, const std::vector<StoredUpload>& uploads,
                      const std::vector<Registration>& registrations) {
    return PageStart("Files of " + code) + "<h2>Uploaded files</h2>\n" + UploadsTable(uploads) +
           "<h2>Registered files</h2>\n" + RegistrationsTable(registrations) + kPageEnd;
}

std::string ExpiredCodePage(const std::string& code, const std::string& expired) {
    return PageStart("Access code expired") + "<p>The files of the access code " +
           HtmlEscape(code) + " expired on " + HtmlEscape(expired) +
           " UTC and were removed.</p>\n" + kPageEnd;
}

std::string UnknownCodePage(const std::string& code) {
    return PageStart("Unknown access code") + "<p>No vCD or account has the access code " +
           HtmlEscape(code) + ".</p>\n" + kPageEnd;
}
