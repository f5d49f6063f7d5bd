// The file chooser: named after its action, opened at home or where the last choice was made (the
// install chooser too), never in the process's working folder, and wide enough to show every
// detail column.
#include "ui-kit/FileChooser.h"

#include "ui-kit/AppBundleChooser.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace quorvel {
namespace {

TEST(FileChooserTest, IsNamedAfterItsActionAndOpensAtHomeOrTheLastFolder)
{
    // Started elsewhere than home, as from a terminal.
    QTemporaryDir working;
    ASSERT_TRUE(working.isValid());
    const QString started = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(working.path()));
    const std::unique_ptr<void, std::function<void(void*)>> back(reinterpret_cast<void*>(1),
                                                                 [&](void*) { QDir::setCurrent(started); });

    struct Case {
        const char* title;
        FileChooser::Purpose purpose;
        QFileDialog::FileMode mode;
        QFileDialog::AcceptMode accept;
    };
    const Case cases[] = {
        {"Import from Computer", FileChooser::Purpose::openMany, QFileDialog::ExistingFiles, QFileDialog::AcceptOpen},
        {"Replace", FileChooser::Purpose::openOne, QFileDialog::ExistingFile, QFileDialog::AcceptOpen},
        {"Export", FileChooser::Purpose::save, QFileDialog::AnyFile, QFileDialog::AcceptSave},
    };
    for (const Case& c : cases) {
        const auto chooser = FileChooser::make(nullptr, QString::fromUtf8(c.title), c.purpose);
        EXPECT_EQ(chooser->windowTitle(), c.title);
        EXPECT_EQ(chooser->fileMode(), c.mode) << c.title;
        EXPECT_EQ(chooser->acceptMode(), c.accept) << c.title;
        EXPECT_EQ(chooser->directory().absolutePath(), QDir::homePath()) << c.title;
    }
    // The install chooser, made on its own, opens where the others do.
    EXPECT_EQ(AppBundleChooser().directory().absolutePath(), QDir::homePath());

    // A choice made: the next chooser opens in its folder.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString file = elsewhere.filePath(QStringLiteral("route.gpx"));
    {
        QFile touch(file);
        ASSERT_TRUE(touch.open(QIODevice::WriteOnly));
    }
    const auto chooser = FileChooser::make(nullptr, QStringLiteral("Choose GPX"), FileChooser::Purpose::openOne);
    chooser->setDirectory(elsewhere.path());
    QTimer::singleShot(0, chooser.get(), [&] {
        chooser->selectFile(file);
        QMetaObject::invokeMethod(chooser.get(), "accept"); // Open pressed
    });
    EXPECT_EQ(FileChooser::run(*chooser), QStringList{file});
    EXPECT_EQ(FileChooser::startFolder(), QDir(elsewhere.path()).absolutePath());
    EXPECT_EQ(FileChooser::make(nullptr, QStringLiteral("Export"), FileChooser::Purpose::save)
                  ->directory()
                  .absolutePath(),
              QDir(elsewhere.path()).absolutePath());
    EXPECT_EQ(AppBundleChooser().directory().absolutePath(), QDir(elsewhere.path()).absolutePath());

    // A build chosen by its whole path, typed while the chooser shows another folder: the next
    // chooser opens in the folder that holds it.
    QTemporaryDir builds;
    ASSERT_TRUE(builds.isValid());
    const QString bundle = builds.filePath(QStringLiteral("Demo.app"));
    ASSERT_TRUE(QDir().mkpath(bundle));
    AppBundleChooser install;
    QTimer::singleShot(0, &install, [&] {
        auto* name = install.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(bundle);
        install.accept(); // Choose pressed
    });
    ASSERT_EQ(install.exec(), QDialog::Accepted);
    EXPECT_EQ(FileChooser::startFolder(), QDir(builds.path()).absolutePath());
}

TEST(FileChooserTest, ShowsEveryDetailColumnWhole)
{
    const auto chooser = FileChooser::make(nullptr, QStringLiteral("Import from Computer"),
                                           FileChooser::Purpose::openMany);
    chooser->setOption(QFileDialog::DontUseNativeDialog);
    chooser->show();
    QCoreApplication::processEvents();
    auto* details = chooser->findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(details, nullptr);
    ASSERT_TRUE(details->isVisible());
    const QHeaderView* header = details->header();
    ASSERT_EQ(header->count(), 4) << "name, size, type and date";
    const int last = header->logicalIndex(header->count() - 1);
    EXPECT_LE(header->sectionViewportPosition(last) + header->sectionSize(last), details->viewport()->width())
        << "the date column is cut";
    chooser->close();
}

} // namespace
} // namespace quorvel
