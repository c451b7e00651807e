/*
 * Ties each model class to one constant holding its class name and schema number, which
 * GetRuntimeClass hands out by reference. The constants have static storage, so those references
 * stay valid for the whole run.
 */
#include "studymodel/StudyModel.h"

// Class names and schema numbers of the model. Documents are at schema 2, the first with the
// document tail; everything else is still at 1.
namespace {
constexpr COMClassInfo kTypeClass{"COMType", 1};
constexpr COMClassInfo kPatientClass{"COMPatient", 1};
constexpr COMClassInfo kCaseClass{"COMCase", 1};
constexpr COMClassInfo kStudyClass{"COMStudy", 1};
constexpr COMClassInfo kSeriesClass{"COMSeries", 1};
// This number belongs with COMDocument::Serialize, which when loading stops before the tail if the
// archive's document schema is below 2. Changing the fields stored there calls for a new number
// here and a matching test there.
constexpr COMClassInfo kDocumentClass{"COMDocument", 2};
constexpr COMClassInfo kReportClass{"COMReport", 1};
constexpr COMClassInfo kClientClass{"COMClient", 1};
constexpr COMClassInfo kPatientListClass{"CPatientList", 1};
}  // namespace

const COMClassInfo& COMType::GetRuntimeClass() const {
    return kTypeClass;
}
const COMClassInfo& COMPatient::GetRuntimeClass() const {
    return kPatientClass;
}
const COMClassInfo& COMCase::GetRuntimeClass() const {
    return kCaseClass;
}
const COMClassInfo& COMStudy::GetRuntimeClass() const {
    return kStudyClass;
}
const COMClassInfo& COMSeries::GetRuntimeClass() const {
    return kSeriesClass;
}
const COMClassInfo& COMDocument::GetRuntimeClass() const {
    return kDocumentClass;
}
const COMClassInfo& COMReport::GetRuntimeClass() const {
    return kReportClass;
}
const COMClassInfo& COMClient::GetRuntimeClass() const {
    return kClientClass;
}
const COMClassInfo& CPatientList::GetRuntimeClass() const {
    return kPatientListClass;
}
