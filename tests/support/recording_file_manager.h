// A stand-in for the desktop's file manager: every path it is asked to show is kept, and it
// answers with the status set beforehand (a success, started, unless a failure is set). While none is
// installed, the test program refuses every request, so no test ever starts a real file manager.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "output/file_manager.h"

namespace pelmora::testing {

class RecordingFileManager {
public:
    RecordingFileManager();
    ~RecordingFileManager();
    RecordingFileManager(const RecordingFileManager&) = delete;
    RecordingFileManager& operator=(const RecordingFileManager&) = delete;

    std::vector<std::filesystem::path> shown;
    Status answer;  // what the next requests answer

private:
    FileManagerHandler previous_;
};

}  // namespace pelmora::testing
