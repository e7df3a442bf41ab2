#pragma once

namespace sdk {

// An ad request with the network's defaults: no targeting, no test devices.
class AdRequest {
public:
    static AdRequest request() { return AdRequest(); }
};

}  // namespace sdk
