#pragma once

#include "TestSupport.h"

#include "process/ProcessRunner.h"

#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace quorvel::test {

// The simulator stand-in's xcrun as built with the tests.
QString standinXcrun();

// `xcrun simctl <arguments>` on the stand-in, run to its end. A child that cannot be run fails the
// test and answers an empty output.
ProcessRunner::Output simctl(const QStringList& arguments);


// The stand-in for one test: its state in a folder of its own, and Quorvel's simctl pointed at it,
// both for the life of the object.
class StandinHome {
public:
    explicit StandinHome(const QString& stateFolder);

    // The demo set: the booted iPhone and iPad with their apps, and a shut-down iPhone. False, with
    // a test failure, when the stand-in could not lay it out.
    bool layOutDemo() const;

private:
    ScopedVariable m_home;
    ScopedVariable m_xcrun;
};

} // namespace quorvel::test
