/*
 * Builds the text of an upload summary, from single counts and dates up to the whole indented
 * block. The line functions make their parts with the small formatters, and Join or a format
 * string puts them together. SummaryText then stacks those lines in order: sources, patients with
 * their studies, files that are not DICOM, totals. Nothing is kept between calls.
 */
#include "upload/SummaryText.h"

#include <cstdio>
#include <vector>

#include "support/TextRules.h"
#include "upload/UploadTexts.h"

namespace {

std::string Format(const char* format, const std::string& value) {
    std::vector<char> text(std::string(format).size() + value.size() + 1);
    std::snprintf(text.data(), text.size(), format, value.c_str());
    return text.data();
}

// Parts joined by two blanks, the empty ones left out.
std::string Join(const std::vector<std::string>& parts) {
    std::string line;
    for (const std::string& part : parts) {
        if (!part.empty()) {
            line += line.empty() ? "" : "  ";
            line += part;
        }
    }
    return line;
}

std::string Shown(const std::string& text, const char* missing) {
    // The substitute is the program's own text and goes out as it is; only text from outside is
    // escaped.
    return text.empty() ? missing : EscapeControlChars(text);
}

}  // namespace

std::string FormatCount(std::size_t count) {
    std::string digits = std::to_string(count);
    // Working from the right keeps the positions still to come valid. 1234567 becomes 1234,567
    // with `at` at 7, then 1,234,567 with `at` at 4, and the loop stops at 1. Three digits or
    // fewer get no comma.
    for (std::size_t at = digits.size(); at > 3; at -= 3) {
        digits.insert(at - 3, ",");
    }
    return digits;
}

std::string FormatDicomDate(const std::string& date) {
    // Only the shape is checked, not the calendar: "20241399" comes out as "2024-13-99". Text of
    // another shape, such as "2024.05.13", is escaped and otherwise kept.
    const bool digits =
        date.size() == 8 && date.find_first_not_of("0123456789") == std::string::npos;
    return digits ? date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6, 2)
                  : EscapeControlChars(date);
}

const char* SourceKindName(SourceKind kind) {
    switch (kind) {
        case SourceKind::Folder:
            return kSourceFolder;
        case SourceKind::DicomDir:
            return kSourceDicomDir;
        default:
            return kSourceFile;
    }
}

std::string SourceLine(const SourceSummary& source) {
    // The file count and the size form one part, so a comma stands between them instead of Join's
    // two blanks.
    return Join({SourceKindName(source.kind), EscapeControlChars(source.strPath),
                 Format(kFormatFileCount, FormatCount(source.nFiles)) + ", " +
                     FormatByteCount(source.nBytes)});
}

std::string PatientLine(const PatientSummary& patient) {
    // An empty ID or birth date is passed on as an empty part, which Join drops. Formatting it
    // anyway would leave its label standing without a value. A missing name gets a substitute, so
    // the line always starts with something.
    return Join(
        {Shown(patient.strName, kTextNoName),
         patient.strId.empty() ? "" : Format(kFormatPatientId, EscapeControlChars(patient.strId)),
         patient.strBirthDate.empty()
             ? ""
             : Format(kFormatBorn, FormatDicomDate(patient.strBirthDate))});
}

std::string StudyLine(const StudySummary& study) {
    return Join({FormatDicomDate(study.strDate), Shown(study.strDescription, kTextNoDescription),
                 EscapeControlChars(JoinModalities(study.modalities)),
                 Format(kFormatFileCount, FormatCount(study.nFiles))});
}

std::string PatientCountLine(const UploadSummary& summary) {
    return Format(kFormatPatientCount, FormatCount(summary.patients.size()));
}

std::string TotalLine(const UploadSummary& summary) {
    const std::string count = FormatCount(summary.TotalFiles());
    const std::string bytes = FormatByteCount(summary.TotalBytes());
    std::vector<char> text(std::string(kFormatSummaryTotal).size() + count.size() + bytes.size());
    std::snprintf(text.data(), text.size(), kFormatSummaryTotal, count.c_str(), bytes.c_str());
    return text.data();
}

std::string NonDicomLine(const UploadSummary& summary) {
    // The empty result tells SummaryText to leave the line out.
    return summary.nNonDicomFiles == 0
               ? std::string()
               : Format(kFormatNonDicomFiles, FormatCount(summary.nNonDicomFiles));
}

std::string SummaryText(const UploadSummary& summary) {
    std::string text;
    for (const SourceSummary& source : summary.sources) {
        text += SourceLine(source) + "\n";
    }
    text += PatientCountLine(summary) + "\n";
    for (const PatientSummary& patient : summary.patients) {
        text += "  " + PatientLine(patient) + "\n";
        for (const StudySummary& study : patient.studies) {
            text += "    " + StudyLine(study) + "\n";
        }
    }
    const std::string nonDicom = NonDicomLine(summary);
    // Without this test a summary with only DICOM files would show a blank line before the totals.
    if (!nonDicom.empty()) {
        text += nonDicom + "\n";
    }
    return text + TotalLine(summary) + "\n";
}
