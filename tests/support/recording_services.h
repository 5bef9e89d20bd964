// Stand-ins for the desktop's trash and clipboard: every request is kept, and each answers with
// the status set beforehand (a success unless a failure is set). While none is installed the test program
// refuses every request, so no test ever moves a real file to the trash or takes the real clipboard.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/picture.h"
#include "base/result.h"
#include "output/clipboard.h"
#include "output/recycle_bin.h"

namespace pelmora::testing {

class RecordingRecycleBin {
public:
    RecordingRecycleBin();
    ~RecordingRecycleBin();
    RecordingRecycleBin(const RecordingRecycleBin&) = delete;
    RecordingRecycleBin& operator=(const RecordingRecycleBin&) = delete;

    std::vector<std::filesystem::path> moved;  // every path it was handed
    Status answer;                             // what the next requests answer

private:
    RecycleBinHandler previous_;
};

class RecordingClipboard {
public:
    RecordingClipboard();
    ~RecordingClipboard();
    RecordingClipboard(const RecordingClipboard&) = delete;
    RecordingClipboard& operator=(const RecordingClipboard&) = delete;

    std::vector<RgbaImage> images;     // every picture it was handed
    Status answer;                     // what the next requests answer

private:
    ClipboardHandler previous_;
};

}  // namespace pelmora::testing
