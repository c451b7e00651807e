#pragma once

#include <vector>

#include "studymodel/COMPatient.h"

// A client: everything a patient has, followed by patients of its own.
class COMClient : public COMPatient {
public:
    COMClient() : COMPatient(kKindClient) {}
    const COMClassInfo& GetRuntimeClass() const override;

    std::vector<COMPatient> m_patients;
};
