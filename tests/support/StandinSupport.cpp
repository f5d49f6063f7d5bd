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

bool processEnded(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype paren = line.lastIndexOf(')');
    return paren < 0 || line.mid(paren + 2, 1) == "Z";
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
