// The Quick Input panel as a new user meets it, on its own Xvfb server with openbox, a private
// session bus with gnome-keyring, and the simulator stand-in's demo set. The test starts the server
// and runs the scenario in a second copy of this program, on the server's display and bus, since
// this one draws off screen. There a profile is made in the editor, its values (the password
// through the Secret Service) are copied onto the booted phone's clipboard and cleared, one copy
// goes through the desktop clipboard that this program owns, and the deleted profile takes its
// secret along.

#include "ChildProcess.h"
#include "CopyScenario.h"
#include "SelectionParts.h"
#include "SelectionTestSupport.h"
#include "XvfbSession.h"

#include "tools/quick-input/QuickInputFieldRow.h"
#include "tools/quick-input/QuickInputProfileEditor.h"
#include "tools/quick-input/QuickInputRowEditor.h"
#include "tools/quick-input/QuickInputView.h"
#include "tools/quick-input/QuickInputViewModel.h"

#include "platform/KeychainQuickInputSecretStore.h"
#include "platform/MacPasteboardAccessing.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using test::ChildProcess;
using Outcome = QuickInputOutcome;

const char scenarioVariable[] = "QUORVEL_QUICK_INPUT_WINDOW_SCENARIO";
using quorvel::test::demo::phone;

TEST(QuickInputWindowTest, AProfileIsMadeCopiedClearedAndDeletedOnARealDisplay)
{
    const bool required = qEnvironmentVariableIsSet("QUORVEL_REQUIRE_SECRET_SERVICE");
    for (const char* program : {"Xvfb", "dbus-run-session", "gnome-keyring-daemon"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty()) {
            if (required)
                FAIL() << program << " is not installed";
            GTEST_SKIP() << program << " is not installed";
        }
    test::XvfbSession session;
    session.startWithStandin();
    if (testing::Test::HasFatalFailure())
        return;
    // Each wait of the scenario has the shared deadline; this one only ends a copy that hangs as a whole.
    session.runCopyOfThisProgram(scenarioVariable, "QuickInputWindowScenario.*", 5 * test::hangDeadlineMs(),
                                 {QUORVEL_PRIVATE_SECRET_SERVICE_SCRIPT});
}

// MARK: the scenario, on the server's display and bus

#if defined(QUORVEL_STANDIN_XCRUN)

// What the stand-in's phone holds on its clipboard.
QByteArray simulatorClipboard()
{
    auto result = test::await(
        ProcessRunner::run(QStringLiteral(QUORVEL_STANDIN_XCRUN), {QStringLiteral("simctl"), QStringLiteral("pbpaste"), phone}));
    EXPECT_TRUE(result && result->succeeded());
    return result ? result->stdoutData : QByteArray();
}

class QuickInputOnADisplay : public testing::Test, protected test::SelectionParts {
public:
    void TestBody() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
        ASSERT_TRUE(qEnvironmentVariableIsSet("QUORVEL_PRIVATE_SECRET_SERVICE")) << "not on the private keyring";
        buildSelection(m_dir.filePath("Quorvel.plist"), makeSimctlRunner());
        test::await(discovery->refresh());
        selection->selectSimulator(phone);
        m_model = std::make_unique<QuickInputViewModel>(
            *selection, QuickInputStore(defaults.get()), m_secrets,
            SimulatorPasteboardService(makeSimctlRunner(), SimulatorPasteboardService::liveSleep()),
            std::make_shared<GeneralMacPasteboard>());
        m_model->restoreStoredProfiles();
        m_view = std::make_unique<QuickInputView>(*m_model);
        m_view->resize(280, 760);
        m_view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get(), test::hangDeadlineMs()));

        createProfile();
        if (HasFatalFailure())
            return;
        copyAndClear("Email", "dev@example.com", false);
        if (HasFatalFailure())
            return;
        copyAndClear("Password", m_password, true);
        if (HasFatalFailure())
            return;
        copyThroughTheDesktopClipboard();
        if (HasFatalFailure())
            return;
        deleteProfile();
    }

private:
    void createProfile()
    {
        ASSERT_NE(m_view->emptyStateNewProfileButton(), nullptr);
        QTest::mouseClick(m_view->emptyStateNewProfileButton(), Qt::LeftButton);
        WAIT_UNTIL(m_view->editor() != nullptr);
        QuickInputProfileEditor* editor = m_view->editor();
        editor->nameField()->selectAll();
        QTest::keyClicks(editor->nameField(), "Demo");
        QTest::keyClicks(editor->rowEditors()[0]->valueField(), "dev@example.com");
        QTest::keyClicks(editor->rowEditors()[2]->valueField(), m_password);
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        ASSERT_TRUE(test::eventually([&] { return !m_model->draft(); }, "the save to end"));
        ASSERT_EQ(m_model->outcome(), std::nullopt);

        const QuickInputProfile& profile = *m_model->selectedProfile();
        EXPECT_EQ(profile.name, "Demo");
        const QuickInputField& password = profile.fields[2];
        ASSERT_TRUE(password.secretAccount());
        m_account = *password.secretAccount();
        EXPECT_EQ(m_secrets->secret(m_account), m_password) << "the password is in the Secret Service";
        // and nowhere else
        const std::optional<PlistValue> stored = defaults->object(QuickInputStore::key);
        ASSERT_TRUE(stored && stored->data());
        EXPECT_FALSE(stored->data()->contains(m_password.toUtf8()));
        EXPECT_TRUE(stored->data()->contains("dev@example.com"));
    }

    QuickInputFieldRow* row(const QString& label) const
    {
        for (QuickInputFieldRow* candidate : m_view->fieldRows())
            if (candidate->labelLine()->text() == label)
                return candidate;
        ADD_FAILURE() << "no row " << label.toStdString();
        return nullptr;
    }

    // Clicks Copy on the row and waits for the outcome.
    Outcome copy(const QString& label)
    {
        m_model->setOutcome(std::nullopt);
        QuickInputFieldRow* field = row(label);
        if (!field)
            return Outcome::failed(QuickInputError::NoProfileSelected{});
        EXPECT_TRUE(field->copyButton()->isEnabled());
        QTest::mouseClick(field->copyButton(), Qt::LeftButton);
        EXPECT_TRUE(test::eventually([&] { return !m_model->isBusy() && m_model->outcome(); }, "the copy's outcome"));
        return m_model->outcome().value_or(Outcome::failed(QuickInputError::Busy{}));
    }

    Outcome clear()
    {
        m_model->setOutcome(std::nullopt);
        if (!m_view->clearButton())
            return Outcome::failed(QuickInputError::NothingToClear{});
        QTest::mouseClick(m_view->clearButton(), Qt::LeftButton);
        EXPECT_TRUE(test::eventually([&] { return !m_model->isBusy() && m_model->outcome(); }, "the clear's outcome"));
        return m_model->outcome().value_or(Outcome::failed(QuickInputError::Busy{}));
    }

    void copyAndClear(const QString& label, const QString& value, bool isSecret)
    {
        SCOPED_TRACE(label.toStdString());
        QSignalSpy desktopClipboard(QGuiApplication::clipboard(), &QClipboard::dataChanged);
        const Outcome copied = copy(label);
        ASSERT_EQ(copied, Outcome(Outcome::Copied{label, isSecret, "iPhone 15 Pro", phone})) << copied.message().toStdString();
        EXPECT_EQ(simulatorClipboard(), value.toUtf8());
        EXPECT_EQ(desktopClipboard.count(), 0) << "the desktop clipboard is not used";
        const Outcome cleared = clear();
        EXPECT_EQ(cleared, Outcome(Outcome::Cleared{"iPhone 15 Pro"})) << cleared.message().toStdString();
        EXPECT_EQ(simulatorClipboard(), QByteArray());
        EXPECT_FALSE(m_model->hasPendingCopy());
    }

    // A pbcopy that takes nothing: the value goes through this program's clipboard and pbsync.
    void copyThroughTheDesktopClipboard()
    {
        qputenv("SIMCTL_STANDIN_FAULT_PBCOPY", "exit:0");
        QSignalSpy desktopClipboard(QGuiApplication::clipboard(), &QClipboard::dataChanged);
        const Outcome copied = copy("Password");
        qunsetenv("SIMCTL_STANDIN_FAULT_PBCOPY");
        ASSERT_EQ(copied, Outcome(Outcome::Copied{"Password", true, "iPhone 15 Pro", phone})) << copied.message().toStdString();
        EXPECT_EQ(simulatorClipboard(), m_password.toUtf8());
        EXPECT_GE(desktopClipboard.count(), 1) << "the value went through the desktop clipboard";
        EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty()) << "the desktop clipboard was tidied";
        const Outcome cleared = clear();
        EXPECT_EQ(cleared, Outcome(Outcome::Cleared{"iPhone 15 Pro"})) << cleared.message().toStdString();
        EXPECT_EQ(simulatorClipboard(), QByteArray());
    }

    void deleteProfile()
    {
        QTest::mouseClick(m_view->deleteButton(), Qt::LeftButton);
        WAIT_UNTIL(m_view->deleteConfirmation() && m_view->deleteConfirmation()->isVisible());
        QAbstractButton* remove = nullptr;
        for (QAbstractButton* button : m_view->deleteConfirmation()->buttons())
            if (button->text() == "Delete Profile")
                remove = button;
        ASSERT_NE(remove, nullptr);
        QTest::mouseClick(remove, Qt::LeftButton);
        WAIT_UNTIL(m_model->profiles().isEmpty());
        // The secret is deleted on a worker thread: once it is done, the keyring has answered.
        ASSERT_TRUE(test::finishBackgroundWork());
        ASSERT_FALSE(m_secrets->secret(m_account).has_value()) << "the secret stayed";
        EXPECT_EQ(m_secrets->secret(m_account).error(), QuickInputSecretError(QuickInputSecretError::NotFound{}));
        EXPECT_NE(m_view->emptyState(), nullptr);
    }

    test::TempDir m_dir;
    const QString m_password = QStringLiteral("pa55 w0rd!");
    QString m_account;
    std::shared_ptr<KeychainQuickInputSecretStore> m_secrets =
        std::make_shared<KeychainQuickInputSecretStore>(QStringLiteral("me.brandelmoxtrine.Quorvel.quick-input"));
    std::unique_ptr<QuickInputViewModel> m_model;
    std::unique_ptr<QuickInputView> m_view;
};

// Registered only in the copy that runs on the server, so a plain run never lists it.
[[maybe_unused]] const bool scenarioRegistered = test::registerCopyScenario<QuickInputOnADisplay>(
    scenarioVariable, "QuickInputWindowScenario", "MakeCopyClearDelete");

#endif

} // namespace
} // namespace quorvel
