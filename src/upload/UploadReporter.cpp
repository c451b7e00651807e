/*
 * Maps each upload notification to its registered name as a string literal, so the pointer stays
 * valid and is not freed by the caller.
 */
#include "upload/UploadReporter.h"

const char* UploadMessageName(UploadMessage message) {
    switch (message) {
        case UploadMessage::DEVEDAZIDID_UWM_PROCESS_TERMINATED_UPLOAD_MSG:
            return "DEVEDAZIDID_UWM_PROCESS_TERMINATED_UPLOAD_MSG";
        case UploadMessage::DEVEDAZIDID_UWM_ADD_STRING_UPLOAD_MSG:
            return "DEVEDAZIDID_UWM_ADD_STRING_UPLOAD_MSG";
        case UploadMessage::DEVEDAZIDID_UWM_SETUP_UPLOAD_MSG:
            return "DEVEDAZIDID_UWM_SETUP_UPLOAD_MSG";
        case UploadMessage::DEVEDAZIDID_UWM_UPDATE_ACCESS_CODE_MSG:
            return "DEVEDAZIDID_UWM_UPDATE_ACCESS_CODE_MSG";
    }
    // Reached only by a value outside the four enumerators.
    return "";
}
