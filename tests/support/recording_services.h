// Stand-ins for the desktop's clipboard: every request is kept, and each answers with
// the error set beforehand (none: done). While none is installed the test program refuses every
// request, so no test ever takes the real clipboard.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/picture.h"
#include "output/clipboard.h"

namespace pelmora::testing {

class RecordingClipboard {
public:
    RecordingClipboard();
    ~RecordingClipboard();
    RecordingClipboard(const RecordingClipboard&) = delete;
    RecordingClipboard& operator=(const RecordingClipboard&) = delete;

    std::vector<RgbaImage> images;     // every picture it was handed
    std::optional<std::string> error;  // what the next requests answer

private:
    ClipboardHandler previous_;
};

}  // namespace pelmora::testing
