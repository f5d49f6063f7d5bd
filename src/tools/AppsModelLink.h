#pragma once

// What the environment sets on the Apps tool's model after building it. The Apps tool supplies
// the model; until then the environment has none.

#include <QString>

#include <functional>

namespace quorvel {

class AppsModelLink {
public:
    virtual ~AppsModelLink() = default;
    // Called with a bundle identifier when the user asks to browse that app's container.
    virtual void setOpenInSandbox(std::function<void(const QString& bundleIdentifier)> openInSandbox) = 0;
};

} // namespace quorvel
