#pragma once

#include <cstddef>
#include <string>

#include "upload/UploadSummary.h"

// The summary's lines as the window and the terminal both show them. Texts read from files
// are shown with their control characters escaped.

// "1,234": a count with its thousands separated.
std::string FormatCount(std::size_t count);
// A DICOM date "20240513" as "2024-05-13"; any other text as it is.
std::string FormatDicomDate(const std::string& date);

const char* SourceKindName(SourceKind kind);
// "Folder  /data/study  1,234 files, 56.7 MB"
std::string SourceLine(const SourceSummary& source);
// "DOE^JOHN  ID P1  born 1960-01-01"
std::string PatientLine(const PatientSummary& patient);
// "2024-05-13  HEAD  CT, MR  2 files"
std::string StudyLine(const StudySummary& study);
// "3 patients"
std::string PatientCountLine(const UploadSummary& summary);
// "6 files, 1.5 MB"
std::string TotalLine(const UploadSummary& summary);
// "1 files are not DICOM", or empty when every file is
std::string NonDicomLine(const UploadSummary& summary);

// The whole summary as text, one line each, indented by level, ending in the totals.
std::string SummaryText(const UploadSummary& summary);
