#include "CloudTestSupport.h"

PostAnswer SendForm(CloudSession& session, const std::string& url,
                    const std::vector<FormField>& fields, bool multipart) {
    return multipart ? PostMultipartForm(url, fields, session)
                     : PostUrlEncodedForm(url, fields, session);
}
