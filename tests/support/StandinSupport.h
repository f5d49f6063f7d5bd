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

// The demo set (the booted iPhone and iPad with their apps, and a shut-down iPhone) as the stand-in
// keeps it, in the state folder: copied from the one `standin-demo` laid out when the tests were
// built, the state's paths made the folder's own. The same state as running `standin-demo` there,
// without the stand-in's start and build of the apps each time. False, with a test failure, when it
// could not be copied; the folder must not hold a state yet.
bool layOutStandinDemo(const QString& stateFolder);

// The stand-in for one test: its state in a folder of its own, and Quorvel's simctl pointed at it,
// both for the life of the object.
class StandinHome {
public:
    explicit StandinHome(const QString& stateFolder);

    // The demo set in the state folder. False, with a test failure, when it could not be laid out.
    bool layOutDemo() const;

private:
    QString m_folder;
    ScopedVariable m_home;
    ScopedVariable m_xcrun;
};

} // namespace quorvel::test
