#pragma once

typedef struct _WebKitWebContext WebKitWebContext;

namespace platform {

// Serves the embedded front end under the application's own scheme, as a secure, CORS-enabled origin.
void register_page_scheme(WebKitWebContext* context);

}  // namespace platform
