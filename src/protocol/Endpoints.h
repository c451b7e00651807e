#pragma once

// The service's six endpoints (relative to a base address) and the names of the fields each one
// takes. The client and the service both spell them from here, so they cannot drift apart.

namespace endpoint {
// Base: the service address. Answer: the real address that every other request goes to.
constexpr char kGetRealAddress[] = "php/getRealAddress.php";
// Fields "PS", "UN". Answer: "OK" (any letter case) when the login is accepted.
constexpr char kRemoteLogin[] = "php/remoteLogin.php";
// Fields "a", "b", "user". Answer: the account's access code.
constexpr char kGetAccessCode[] = "php/getAccessCode.php";
// Fields "a", "b", "numbersOnly", "prefix". Answer: a new access code.
constexpr char kCreateAccessCode[] = "php/createAccessCode.php";
// Multipart fields "access_code", "file" (a file part). Answer: ignored by the client.
constexpr char kUploadC[] = "php/uploadC.php";
// Fields "access_code", "file", "nExpire", "patient_id", "series_no", "series_uid",
// "study_uid". Answer: ignored by the client.
constexpr char kAddFileSL[] = "php/addFileSL.php";
}  // namespace endpoint

namespace field {
constexpr char kUserName[] = "UN";
constexpr char kPassword[] = "PS";
constexpr char kTimeStamp[] = "a";
constexpr char kCheckNumber[] = "b";
constexpr char kUser[] = "user";
constexpr char kNumbersOnly[] = "numbersOnly";
constexpr char kPrefix[] = "prefix";
constexpr char kAccessCode[] = "access_code";
constexpr char kFile[] = "file";
constexpr char kExpire[] = "nExpire";
constexpr char kPatientId[] = "patient_id";
constexpr char kSeriesNo[] = "series_no";
constexpr char kSeriesUid[] = "series_uid";
constexpr char kStudyUid[] = "study_uid";
}  // namespace field

// The values a vCD code request sends with "numbersOnly" and "prefix".
constexpr char kNumbersOnlyValue[] = "1";
constexpr char kVirtualCdPrefix[] = "Q";
