#pragma once

#include <string>
#include <vector>

#include "DataStore.h"

// Every text the pages show comes from clients, so each one passes through here.
std::string HtmlEscape(const std::string& text);

// The start page: a form that asks for an access code.
std::string IndexPage();
// What arrived under one access code: the uploaded files and the registrations.
std::string FilesPage(const std::string& code, const std::vector<StoredUpload>& uploads,
                      const std::vector<Registration>& registrations);
std::string UnknownCodePage(const std::string& code);
// A vCD whose days have passed: its files are gone.
std::string ExpiredCodePage(const std::string& code, const std::string& expired);
