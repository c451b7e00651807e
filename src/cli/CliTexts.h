#pragma once

// The fixed texts of cirrolift-upload that are its own; the upload's texts come from
// upload/UploadTexts.h, so the terminal and the window say the same thing.

inline constexpr const char* kCliProgramName = "cirrolift-upload";

inline constexpr const char* kCliUsage =
    "Usage: cirrolift-upload [OPTION]...\n"
    "Send DICOM files to the Norvane Cloud: a folder, a file and a DICOMDIR, alone or together.\n"
    "\n"
    "Sources (at least one; files go in this order: file, folder, DICOMDIR):\n"
    "  --file PATH          send this file as it is named\n"
    "  --folder DIR         send the folder's files of one extension\n"
    "  --recursive          also the files of DIR's subfolders\n"
    "  --extension EXT      the extension to take (default: the stored setting, else dcm;\n"
    "                       * and ? are wildcards, an empty EXT or * takes every file)\n"
    "  --dicom-only         take only files that carry the DICOM signature\n"
    "  --dicomdir PATH      send the files a DICOMDIR names, after its patients are confirmed\n"
    "  --yes                confirm the DICOMDIR's patients without asking\n"
    "\n"
    "Destination (default: a new vCD, whose access code is printed):\n"
    "  --account USER       send to USER's account; the password is taken from the\n"
    "                       environment variable CIRROLIFT_PASSWORD, or asked for on the terminal\n"
    "\n"
    "Other:\n"
    "  --service-url URL    the service address (default: the stored setting, else %s)\n"
    "  --dry-run            list the files in upload order and send nothing (no login)\n"
    "  --quiet              no progress and no summary; errors and the access code still show\n"
    "  --help               show this help and exit\n"
    "  --version            show the version and exit\n"
    "\n"
    "Exit status: 0 every file sent, 1 some failed, 2 usage error or no source, 3 no connection,\n"
    "4 no access code, 5 no files, 6 login refused, 7 the DICOMDIR's patients declined.\n";

inline constexpr const char* kCliTryHelp = "Try 'cirrolift-upload --help' for more information.";
inline constexpr const char* kCliUnknownOption = "unrecognized option ";
inline constexpr const char* kCliMissingValue = "option requires an argument: ";
inline constexpr const char* kCliUnexpectedArgument = "unexpected argument: ";

inline constexpr const char* kCliAccessCodeLine = "Access code: ";
inline constexpr const char* kCliPasswordPrompt = "Password: ";
inline constexpr const char* kCliConfirmSuffix = " [y/N] ";
inline constexpr const char* kCliPasswordVariable = "CIRROLIFT_PASSWORD";
