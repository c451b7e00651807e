#pragma once

#include "upload/UploadJob.h"

// The body of the upload worker. Makes sure the real address and an access code are known,
// then sends each file of the job (the file, then its registration) and reports every step to
// job->m_pReporter. Ends every run with exactly one
// DEVEDAZIDID_UWM_PROCESS_TERMINATED_UPLOAD_MSG, also when something unexpected escapes (then
// with UPLOAD_ERROR_GENERAL), and touches neither the job nor its receiver after it.
// Returns 1 after an early failure, 0 after the file loop.
unsigned UploadThreadProc(CUploadJob* job);
