/*
 * Connects the multipart parser to the sink through two callbacks that hand back the sink's
 * verdict; they hold the sink by reference, so it must outlive the reader.
 */
#include "UploadReader.h"

#include "UploadSink.h"
#include "protocol/Multipart.h"

UploadReader::UploadReader(const std::string& boundary, UploadSink& sink)
    : m_body(
          boundary,
          [&sink](const std::string& name, const std::string& filename, const std::string& type) {
              return sink.BeginPart(UnescapeMultipartName(name), UnescapeMultipartName(filename),
                                    type);
          },
          [&sink](const char* data, std::size_t size) { return sink.Append(data, size); }) {}
