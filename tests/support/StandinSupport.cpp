#include "StandinSupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace quorvel::test {

QString standinXcrun()
{
    return QStringLiteral(QUORVEL_STANDIN_XCRUN);
}

ProcessRunner::Output simctl(const QStringList& arguments)
{
    auto result = await(ProcessRunner::run(standinXcrun(), QStringList{QStringLiteral("simctl")} + arguments));
    EXPECT_TRUE(result) << arguments.join(' ').toStdString();
    return result ? *result : ProcessRunner::Output{};
}

StandinHome::StandinHome(const QString& stateFolder)
    : m_home("SIMCTL_STANDIN_HOME", QFile::encodeName(stateFolder)), m_xcrun("QUORVEL_XCRUN", QUORVEL_STANDIN_XCRUN)
{ }

bool StandinHome::layOutDemo() const
{
    const ProcessRunner::Output demo = simctl({QStringLiteral("standin-demo")});
    EXPECT_EQ(demo.terminationStatus, 0) << demo.stderrData.toStdString();
    return demo.succeeded();
}

} // namespace quorvel::test
