#pragma once

// The texts of the study model that the user sees, spelled exactly as shown.

// The patient confirmation: the head with the number of patients, so that a long list is known
// to be long before it is read, then each patient's name on a line of its own, then the question.
inline constexpr const char kPatientsFoundHead[] = "Following patient(s) found: ";  // then N

inline constexpr const char kPatientsFoundQuestion[] = "\n do you want to proceed?";
