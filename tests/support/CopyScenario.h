#pragma once

#include <QtGlobal>

#include <gtest/gtest.h>

#include <source_location>

namespace quorvel::test {

// Registers a test that only a copy of the test program runs: the copy is started with `variable`
// set and a filter naming the test, so the scenario never runs in the ordinary pass. Call it from a
// namespace-scope initialiser, before the tests are listed.
template <typename Scenario>
bool registerCopyScenario(const char* variable, const char* suite, const char* name,
                          std::source_location where = std::source_location::current())
{
    if (qEnvironmentVariableIsSet(variable))
        testing::RegisterTest(suite, name, nullptr, nullptr, where.file_name(), int(where.line()),
                              []() -> testing::Test* { return new Scenario; });
    return true;
}

} // namespace quorvel::test
