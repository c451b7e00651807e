#pragma once

// Every record of the study model and the list that holds a tree of them.
#include "studymodel/COMCase.h"
#include "studymodel/COMClient.h"
#include "studymodel/COMDocument.h"
#include "studymodel/COMPatient.h"
#include "studymodel/COMReport.h"
#include "studymodel/COMSeries.h"
#include "studymodel/COMStudy.h"
#include "studymodel/COMType.h"
#include "studymodel/PatientList.h"
