#pragma once

// What the environment calls of the App Data tool's model. The App Data tool supplies the model;
// until then the environment has none.

#include <QString>

#include <functional>

namespace quorvel {

class AppDataModelLink {
public:
    virtual ~AppDataModelLink() = default;
    virtual void setOpenInSandbox(std::function<void(const QString& bundleIdentifier)> openInSandbox) = 0;
    // At quit, unless an operation runs: deletes the staged copy kept for a retry.
    virtual void discardRecoveryCopy() = 0;
};

} // namespace quorvel
