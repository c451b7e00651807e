#pragma once

#include <vector>

#include "studymodel/COMPatient.h"

// A client: everything a patient has, followed by patients of its own.
class COMClient : public COMPatient {
public:
    COMClient() : COMPatient(kKindClient) {}
    COMClient(const COMClient&) = default;
    COMClient(COMClient&&) noexcept = default;
    COMClient& operator=(const COMClient&) = default;
    COMClient& operator=(COMClient&&) noexcept = default;
    const COMClassInfo& GetRuntimeClass() const override;
    ~COMClient() override = default;

    std::vector<COMPatient> m_patients;
};
