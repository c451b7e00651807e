#pragma once

#include <string>

#include "HttpExchange.h"

// Plain-text and page answers, with the headers every answer of their kind carries.
HttpResponse TextAnswer(int status, const std::string& text);
// For refusals sent before the body was read whole: the connection cannot carry another request.
HttpResponse ClosingAnswer(int status, const std::string& text);
HttpResponse HtmlAnswer(int status, const std::string& html);
