// GLib's errors as the program's failures. For the Linux sources (*_linux.cpp) only.
#pragma once

#include <glib.h>

#include <string>

#include "base/result.h"

namespace pelmora {

// A failure with the text of a GLib error, which is freed ("unknown error" without one).
inline Failure take_gerror(GError* error) {
    std::string text = error && error->message ? error->message : "unknown error";
    if (error) g_error_free(error);
    return failure(std::move(text));
}

}  // namespace pelmora
