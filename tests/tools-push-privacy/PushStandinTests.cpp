// Sending through the simulator stand-in, run as a real child process.
#include "PushPrivacyTestSupport.h"

#include "tools/push-privacy/PushPreset.h"

#include <gtest/gtest.h>

#ifdef QUORVEL_STANDIN_XCRUN

namespace quorvel::test {
namespace {

// The pushes the device received, oldest first, as (bundle identifier, payload).
QList<std::pair<QString, QByteArray>> receivedPushes(const StandinDemo& demo, const QString& udid)
{
    QList<std::pair<QString, QByteArray>> pushes;
    QFile file(demo.servicesFile(udid, "pushes.ndjson"));
    // A log that cannot be opened counts as no pushes, so a caller that expects an empty list
    // cannot tell a missing file from an empty one.
    if (!file.open(QIODevice::ReadOnly))
        return pushes;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // A newline after the last record leaves an empty piece after the split, and parse throws
        // on empty input.
        if (line.isEmpty())
            continue;
        const auto json = nlohmann::json::parse(line.toStdString());
        // The payload is logged as a JSON string, so undoing its escapes gives back the text as
        // sent, blanks and line breaks included.
        pushes.append({QString::fromStdString(json.at("bundleIdentifier").get<std::string>()),
                       QByteArray::fromStdString(json.at("payload").get<std::string>())});
    }
    return pushes;
}

TEST(PushStandinTest, aPayloadArrivesByteForByte)
{
    StandinDemo demo;
    PrivateTemporaryRoot temporary;
    PushSenderService service(makeSimctlRunner());
    // This text would not survive being parsed and written again: the outer blanks would go and
    // 1.50 would become 1.5. The umlaut and the ß check the UTF-8 encoding.
    const QString payload = QStringLiteral("\n  {\"aps\":{\"alert\":\"Grüße / hello\"},\"n\":1.50}  \n");
    ASSERT_TRUE(await(service.send(payload, StandinDemo::phone, notesApp)));
    // The second send differs in both device and app, so the checks below also show that each
    // device's log holds just its own push.
    ASSERT_TRUE(await(service.send(payloadTemplate(PushPreset::badge), StandinDemo::tablet, shopApp)));
    EXPECT_EQ(receivedPushes(demo, StandinDemo::phone),
              (QList<std::pair<QString, QByteArray>>{{notesApp, payload.toUtf8()}}));
    EXPECT_EQ(receivedPushes(demo, StandinDemo::tablet),
              (QList<std::pair<QString, QByteArray>>{{shopApp, payloadTemplate(PushPreset::badge).toUtf8()}}));
    EXPECT_EQ(temporary.pushFolders(), QStringList());
}

TEST(PushStandinTest, failuresCarrySimctlsOwnWords)
{
    StandinDemo demo;
    PrivateTemporaryRoot temporary;
    PushSenderService service(makeSimctlRunner());
    const QString payload = payloadTemplate(PushPreset::basicAlert);

    const auto notInstalled = await(service.send(payload, StandinDemo::phone, QStringLiteral("com.example.Gone")));
    ASSERT_FALSE(notInstalled);
    const QString message = notInstalled.error().message();
    EXPECT_TRUE(message.startsWith("Could not send notification: An error was encountered")) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("No app with the bundle identifier “com.example.Gone” is installed.")));
    EXPECT_FALSE(message.endsWith(u'\n'));

    const auto shutDown = await(service.send(payload, StandinDemo::shutDownPhone, notesApp));
    ASSERT_FALSE(shutDown);
    EXPECT_TRUE(shutDown.error().message().contains("Unable to lookup in current state: Shutdown"));

    ScopedVariable fault("SIMCTL_STANDIN_FAULT_PUSH", "exit:2");
    const auto faulted = await(service.send(payload, StandinDemo::phone, notesApp));
    EXPECT_EQ(faulted, std::unexpected(PushError(PushError::SendFailed{"simctl exited with status 2."})));
    // None of the three failed sends may leave a record on the phone or a temporary folder behind.
    EXPECT_TRUE(receivedPushes(demo, StandinDemo::phone).isEmpty());
    EXPECT_EQ(temporary.pushFolders(), QStringList());
}

} // namespace
} // namespace quorvel::test

#endif
