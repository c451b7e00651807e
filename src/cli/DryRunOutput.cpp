/*
 * Prints what a dry run found to standard output, either as plain text or as one JSON document.
 * The file listing walks the job's files in order and asks of each why sending it would fail, so
 * both forms mark the same files. Plain paths collect in a block buffer, while lines with a reason
 * are formatted straight to the stream. The summary form reads the totals it is given and touches
 * no file. JSON keys keep the order in which they are inserted.
 */
#include "cli/DryRunOutput.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "cli/CliTexts.h"
#include "cloud/RequestBody.h"
#include "support/FileSystem.h"
#include "upload/SummaryText.h"

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// Why the file would fail at once; only a file the listing did not show as regular is opened.
std::string WhyItWouldFail(const UploadCommandResult& command, std::size_t index) {
    // An index past the end of listedRegular counts as not listed, so a short or empty list costs
    // extra checks but never reads out of bounds.
    const bool listedRegular = index < command.listedRegular.size() && command.listedRegular[index];
    return listedRegular ? std::string() : WhyNotSendable(command.job->m_files[index]);
}

// Names from files may hold any bytes: invalid UTF-8 is replaced rather than refused.
void PrintJson(const ordered_json& value) {
    // Indents by two spaces and, with false for ensure_ascii, leaves valid UTF-8 names readable
    // instead of escaping them.
    std::printf("%s\n", value.dump(2, ' ', false, json::error_handler_t::replace).c_str());
}

const char* KindKey(SourceKind kind) {
    switch (kind) {
        case SourceKind::Folder:
            return "folder";
        case SourceKind::DicomDir:
            return "dicomdir";
        default:
            return "file";
    }
}

// A list may hold a hundred thousand lines: they leave in large blocks rather than in one
// write per pipe buffer.
class BlockOutput {
public:
    BlockOutput() { m_block.reserve(kBlock); }
    ~BlockOutput() { Flush(); }
    BlockOutput(const BlockOutput&) = delete;
    BlockOutput& operator=(const BlockOutput&) = delete;

    void Line(const std::string& text) {
        m_block += text;
        m_block += '\n';
        // The test follows the append, so a line is never split: 65,530 bytes held plus a 20-byte
        // path and its newline make 65,551, and all of them leave together.
        if (m_block.size() >= kBlock) {
            Flush();
        }
    }
    void Flush() {
        std::fwrite(m_block.data(), 1, m_block.size(), stdout);
        m_block.clear();
    }

private:
    static constexpr std::size_t kBlock = 64 * 1024;
    std::string m_block;
};

void PrintFileLines(const UploadCommandResult& command) {
    const std::vector<std::string>& files = command.job->m_files;
    // The destructor writes the last, partly filled block when the function returns.
    BlockOutput out;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string why = WhyItWouldFail(command, i);
        if (why.empty()) {
            out.Line(files[i]);
            continue;
        }
        out.Flush();  // the formatted line goes after the ones before it
        std::printf(kCliDryRunFailFormat, files[i].c_str(), why.c_str());
    }
}

}  // namespace

void PrintDryRunFiles(const UploadCommandResult& command, bool asJson) {
    if (!asJson) {
        PrintFileLines(command);
        return;
    }
    const std::vector<std::string>& files = command.job->m_files;
    ordered_json list = ordered_json::array();
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string why = WhyItWouldFail(command, i);
        ordered_json entry;
        entry["path"] = files[i];
        std::uint64_t size = 0;
        // An unreadable size becomes null, which keeps it apart from an empty file's 0. Both
        // branches are wrapped in json because a number and nullptr share no type.
        entry["size"] = PathSize(files[i], size) ? json(size) : json(nullptr);
        entry["wouldFail"] = !why.empty();
        if (!why.empty()) {
            entry["reason"] = why;
        }
        list.push_back(std::move(entry));
    }
    ordered_json out;
    out["files"] = std::move(list);
    PrintJson(out);
}

void PrintDryRunSummary(const UploadSummary& summary, bool asJson) {
    if (!asJson) {
        std::fputs(SummaryText(summary).c_str(), stdout);
        return;
    }
    ordered_json out;
    // Made an array up front so that a summary without sources prints [] rather than null.
    out["sources"] = ordered_json::array();
    for (const SourceSummary& source : summary.sources) {
        // Each inner pair starts with a string, so the library builds an object from the list, not
        // an array of arrays.
        out["sources"].push_back({{"kind", KindKey(source.kind)},
                                  {"path", source.strPath},
                                  {"files", source.nFiles},
                                  {"bytes", source.nBytes}});
    }
    out["patients"] = ordered_json::array();
    for (const PatientSummary& patient : summary.patients) {
        ordered_json studies = ordered_json::array();
        for (const StudySummary& study : patient.studies) {
            studies.push_back({{"date", study.strDate},
                               {"description", study.strDescription},
                               {"modalities", study.modalities},
                               {"files", study.nFiles}});
        }
        out["patients"].push_back({{"name", patient.strName},
                                   {"id", patient.strId},
                                   {"birthDate", patient.strBirthDate},
                                   {"studies", std::move(studies)}});
    }
    out["nonDicomFiles"] = summary.nNonDicomFiles;
    PrintJson(out);
}
