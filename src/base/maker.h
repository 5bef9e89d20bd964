// The maker's credit and contact details, shown in the help window, the status bar, the file
// information window, the empty screen and the registered application description.
#pragma once

namespace pelmora {

inline constexpr const char* kMakerName = "도하람 작업실";
inline constexpr const char* kMakerWebAddress = "https://doharam.example/";
inline constexpr const char* kMakerEmail = "hello@doharam.example";
inline constexpr const char* kMakerWebDomain = "doharam.example";

}  // namespace pelmora
